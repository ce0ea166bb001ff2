// The Italian warning texts (every id but 22, which stays English).
#include "Basic/APP/WarnTexts/detail/Blocks.h"

namespace warntexts::detail {
namespace {

// The position of a row is not its id: 23 follows 21 directly, so kTexts[21] holds id 23 and
// kTexts[25] holds id 29. A search has to compare nID, as Complete does, and the row order makes
// no difference to which ids it finds. Blanks are part of the texts: as in English, id 5 has two
// after its first exclamation mark and one at its end, and id 13 has one before the line break.
// GetWarningString neither trims nor formats what it finds.
constexpr AFX_STRING_RESOURCE kTexts[] = {
    {1, "Memoria insufficiente.\nChiudere immediatamente altre applicazioni o disegni !"},
    {2, "Memoria insufficiente.\nLe applicazioni potrebbero rallentare !"},
    {3, "Si è verificato un errore durante la conversione della stringa UNICODE !\nL'applicazione proseguirà senza interruzioni !"},
    {4, "Una o più separazioni non hanno una linea di taglio !"},
    {5, "File attualmente in uso !  Impossibile elaborarlo ! "},
    {6, "Nessuna selezione !"},
    {7, "Questo file è di sola lettura. È necessario salvarlo con un altro nome !"},
    {8, "Nessun poligono selezionato !"},
    {9, "Impossibile trovare la calibrazione di produzione !"},
    {10, "Misurazione non riuscita ! Il campione è stato riportato all'ultimo valore valido."},
    {11, "Se si usa la modalità di incisione 'cilindrica' o 'cilindrica inversa', il file risultante può essere usato su unità di esposizione multifascio !"},
    {12, "Nessuna guida disponibile. Forse il file Help.txt nella cartella dati non è corretto !"},
    {13, "Nessun cursore predefinito disponibile. \nForse il file non esiste o l'accesso è stato negato !"},
    {14, "File degli appunti non valido !"},
    {15, "Chiudere il file degli appunti e riprovare !"},
    {16, "Alcune separazioni sono state deselezionate. I loro parametri di retinatura darebbero una dimensione del file diversa da quella della prima separazione selezionata !"},
    {17, "Nome del cliente non valido !"},
    {18, "Inserire un nome di cartella colori valido !"},
    {19, "Il colore di base di alcune separazioni non è stato trovato nella cartella colori !"},
    {20, "Memoria insufficiente per l'anteprima !"},
    {21, "Inserire un nome di curva valido !"},
    {23, "Sono stati selezionati troppi file per la combinazione !\nL'ultimo file selezionato verrà ignorato !"},
    {24, "Il riempimento non può essere completato per memoria insufficiente !\nAvviare di nuovo il riempimento per completarlo !"},
    {25, "Il rilievo richiede almeno una separazione !\nSe sono disponibili più separazioni, verrà usata solo la prima !"},
    {26, "Il disegno ha una o più maschere. Unire la maschera prima di selezionare il logo libero !"},
    {29, "Impossibile salvare un file su un'unità di sola lettura.\nScegliere un'altra unità !"},
    {30, "La forma è troppo piccola per l'anteprima !"},
    {31, "La cartella colori è di sola lettura !\nImpossibile aggiungere colori !"},
    {32, "Uno o più colori esistono già nella cartella colori e non è stato possibile sovrascriverli !"},
    {33, "Il valore di sfalsamento verrà modificato a causa dei limiti del formato file Image7000 !\nIl formato file Image7000 può memorizzare solo valori di sfalsamento che corrispondono esattamente alla risoluzione Y !"},
    {34, "La variante colore è bloccata. Impossibile applicare le modifiche !"},
    {35, "Il file è già aperto !\nUsare il trascinamento per esportare la variante colore !"},
};

}  // namespace

// Runs inside the constructor of the static registerBlocks, for the kBlocks row 0x0410. At that
// time other source files may not have had their dynamic initialisation yet, so the function must
// not come to rely on objects set up that way; it touches constant data only.
std::span<const AFX_STRING_RESOURCE> ItalianTexts()
{
    // The conversion from array to span allocates nothing and copies no row.
    return kTexts;
}

}  // namespace warntexts::detail
