// The German texts. Sorted by number; a number missing here shows the English text.
#include "platform/texts/detail/Tables.h"

namespace texts::detail {
namespace {

// The look-up is a binary search, so a new entry goes in at its number's place. One out of order
// can be missed, and then the English text appears without any error.
constexpr Text kErrors[] = {
    {1, "Nicht genügend Arbeitsspeicher."},
    {3, "Ein unerwarteter Fehler ist aufgetreten."},
    {5, "Ein Index oder eine Position liegt außerhalb des Bereichs."},
    {6, "Ein Wert ist ungültig."},
    {7, "Ein benötigtes Objekt oder eine Datei fehlt."},
    {12, "Ein Komponentenaufruf ist fehlgeschlagen."},
    {4097, "Die Designbreite ist ungültig."},
    {4098, "Die Designhöhe ist ungültig."},
    {4160, "Die Datei kann nicht geöffnet werden."},
    {4165, "Die Datei wurde nicht gefunden."},
};

constexpr Text kInfos[] = {
    {1, "Bitte schließen Sie andere Anwendungen oder Designs."},
    {5, "Die letzte Änderung wurde nicht gespeichert."},
    {7, "Bitte wenden Sie sich an den Service."},
};

// Entry 2 keeps the "%s" of its question; the look-up returns it unfilled.
constexpr Text kQuestions[] = {
    {1, "Möchten Sie die Änderungen speichern?"},
    {2, "Möchten Sie die Datei \"%s\" überschreiben?"},
    {3, "Das Design enthält mehr als 64 Separationen. Möchten Sie die ersten 64 Separationen importieren?"},
    {30, "Die Schnellmaske ist veraltet. Möchten Sie sie behalten?"},
};

// Gaps are allowed: 107 has no entry between 106 and 109, so a German thread gets the English
// "Orange" for it.
constexpr Text kSingles[] = {
    {14, "Grund"},
    {56, "Farbvariante"},
    {58, "Bild"},
    {62, "Standard"},
    {63, "Fehler"},
    {64, "Warnung"},
    {65, "Information"},
    {66, "Frage"},
    {75, "Schwarz"},
    {76, "Weiß"},
    {80, "Englisch (USA)"},
    {81, "Deutsch"},
    {82, "Französisch"},
    {83, "Italienisch"},
    {84, "Spanisch"},
    {105, "Japanisch"},
    {106, "Rot"},
    {108, "Gelb"},
    {109, "Grün"},
    {111, "Blau"},
    {114, "Dunkelrot"},
    {115, "Braun"},
    {117, "Dunkelgrün"},
    {119, "Dunkelblau"},
    {122, "Rosa"},
    {130, "Hellgrau"},
    {131, "Dunkelgrau"},
    {132, "Grau"},
    {175, "Chinesisch (vereinfacht)"},
    {215, "Portugiesisch (Brasilien)"},
    {226, "Bestätigung"},
    {227, "Diese Meldung wieder anzeigen"},
};

// The part before '#' is the message, the part after it the title: entry 1 has the title
// "Speichern".
constexpr Text kConfirmations[] = {
    {1, "Das Design wird im Format der älteren Version gespeichert.#Speichern"},
    {2, "Die gewählten Separationen werden gelöscht.#Separationen löschen"},
    {9, "Das Design wird ohne Speichern geschlossen.#Design schließen"},
};

// Filled by position, in the member order of LanguageTables. All five members have the same type,
// so two swapped tables would still compile and show the wrong texts. The spans only point at the
// arrays above, which live as long as the program.
constexpr LanguageTables kTables{kErrors, kInfos, kQuestions, kSingles, kConfirmations};

}  // namespace

// The reference stays valid for the whole run, and the constant tables need no lock.
const LanguageTables& GermanTables()
{
    return kTables;
}

}  // namespace texts::detail
