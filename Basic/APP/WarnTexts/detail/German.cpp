// The German warning texts (every id but 22, which stays English).
#include "Basic/APP/WarnTexts/detail/Blocks.h"

namespace warntexts::detail {
namespace {

// The constexpr matters: it makes the rows constant-initialised, so they are in place before any
// dynamic initialisation runs. registerBlocks reads them from a constructor in another source file
// during that later phase, where the order between source files is not fixed; a table built at run
// time, such as a std::vector, could still be empty at that moment. Id 16 is the text the
// benchmark fetches under locale 0x0407, so a change to its length also changes the copying cost
// measured there.
constexpr AFX_STRING_RESOURCE kTexts[] = {
    {1, "Nicht genügend Arbeitsspeicher.\nSchließen Sie sofort andere Anwendungen oder Designs !"},
    {2, "Nicht genügend Arbeitsspeicher.\nAnwendungen laufen möglicherweise langsam !"},
    {3, "Bei der UNICODE-Zeichenkettenkonvertierung ist ein Fehler aufgetreten !\nDie Anwendung wird ohne Unterbrechung fortgesetzt !"},
    {4, "Eine oder mehrere Separationen haben keine Schnittlinie !"},
    {5, "Die Datei wird gerade verwendet !  Sie kann nicht bearbeitet werden ! "},
    {6, "Nichts ausgewählt !"},
    {7, "Diese Datei ist schreibgeschützt. Sie müssen unter einem anderen Dateinamen speichern !"},
    {8, "Kein Polygon ausgewählt !"},
    {9, "Die Produktionskalibrierung wurde nicht gefunden !"},
    {10, "Messfehler ! Die Probe wurde auf den letzten gültigen Wert zurückgesetzt."},
    {11, "Wenn Sie den Gravurmodus 'zylindrisch' oder 'invers zylindrisch' verwenden, können Sie die erzeugte Datei auf Mehrstrahlbelichtern verwenden !"},
    {12, "Keine Hilfe verfügbar. Möglicherweise ist die Datei Help.txt im Datenverzeichnis fehlerhaft !"},
    {13, "Keine vordefinierten Cursor verfügbar. \nMöglicherweise existiert die Datei nicht oder der Zugriff wurde verweigert !"},
    {14, "Ungültige Zwischenablagedatei !"},
    {15, "Bitte schließen Sie die Zwischenablagedatei und versuchen Sie es erneut !"},
    {16, "Einige Separationen wurden abgewählt. Ihre Rasterparameter würden zu einer anderen Dateigröße führen als bei der ersten ausgewählten Separation !"},
    {17, "Ungültiger Kundenname !"},
    {18, "Bitte geben Sie einen gültigen Farbbuchnamen ein !"},
    {19, "Die Grundfarbe einiger Separationen wurde im Farbbuch nicht gefunden !"},
    {20, "Nicht genügend Speicher für die Vorschau !"},
    {21, "Bitte geben Sie einen gültigen Kurvennamen ein !"},
    {23, "Es sind zu viele Dateien für die Kombination ausgewählt !\nDie zuletzt ausgewählte Datei wird ignoriert !"},
    {24, "Der Füllvorgang kann wegen unzureichenden Speichers nicht abgeschlossen werden !\nStarten Sie das Füllen erneut, um den Füllvorgang abzuschließen !"},
    {25, "Prägen erfordert mindestens eine Separation !\nSind mehrere Separationen vorhanden, wird nur die erste verwendet !"},
    {26, "Das Design hat eine oder mehrere Masken. Reduzieren Sie die Maske, bevor Sie ein freies Logo auswählen !"},
    {29, "Auf einem schreibgeschützten Laufwerk kann keine Datei gespeichert werden.\nBitte wählen Sie ein anderes Laufwerk !"},
    {30, "Die Form ist zu klein für die Vorschau !"},
    {31, "Das Farbbuch ist schreibgeschützt !\nSie können keine Farben anhängen !"},
    {32, "Eine oder mehrere Farben sind bereits im Farbbuch vorhanden und konnten nicht überschrieben werden !"},
    {33, "Der Rapportversatz wird wegen der Einschränkungen des Dateiformats Image7000 geändert !\nDas Dateiformat Image7000 kann nur Versatzwerte speichern, die genau zur Auflösung Y passen !"},
    {34, "Die Farbvariante ist gesperrt. Es konnten keine Änderungen übernommen werden !"},
    {35, "Die Datei ist bereits geöffnet !\nBitte exportieren Sie die Farbvariante per Drag&Drop !"},
};

}  // namespace

// Supplies the block for 0x0407. By the fallback rule stated for GetWarningString, a German locale
// without its own block gets these texts too: Austria's 0x0C07 has the primary language 0x0C07 &
// 0x3FF = 0x07, the same as 0x0407 & 0x3FF = 0x07.
std::span<const AFX_STRING_RESOURCE> GermanTexts()
{
    // Only a pointer and a length go out. They stay valid after the return because kTexts has
    // static storage; a local array here would leave the span dangling.
    return kTexts;
}

}  // namespace warntexts::detail
