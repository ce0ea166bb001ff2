// The command table and its three exports.
#include "Station/trvdriver_pc/KommandoHelp.h"

#include <cstring>

#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"

namespace {

// Holds the table of controller command words and answers three questions about it: which word has
// an index, what it is for and whether the controller replies to it. The index is part of the
// interface, because other classes ask for words by fixed number (56 gives Rd). Inserting or
// moving an entry therefore changes what those callers send. CKommandoHelp copies texts out of the
// table, two exports wrap it, and the third searches the table by word.
struct KommandoEntry {
    const char* word;
    bool answer;
    const char* description;
};

// Index order is alphabetical order of the words.
constexpr KommandoEntry kTable[CKommandoHelp::kCount] = {
    {"2SVe", false, "WRP service cover not activ"},
    {"2SVo", false, "WRP service cover activ"},
    {"Ba", false, "mode shutter off"},
    {"Bc", false, "shutter close"},
    {"Be", false, "mode shutter on"},
    {"Bf", false, "fixing roller off"},
    {"Bo", false, "shutter open"},
    {"Bs", false, "fixing roller on"},
    {"Bu", false, "air pressure on"},
    {"Cd", false, "air pressure off"},
    {"Cs", false, "set operating hours Cs######"},
    {"Cu", false, "plotting direction up"},
    {"Df", false, "plotting direction down"},
    {"Di", false, "clamps close"},
    {"Dk", true, "get device"},
    {"Dl", false, "clamps open"},
    {"Dm", false, "argon laser on"},
    {"Dn", false, "only Drum on"},
    {"Do", false, "only Drum off"},
    {"Dr", false, "argon laser off"},
    {"Ds", false, "argon laser standby"},
    {"Ep", false, "engraving position"},
    {"Fb", false, "front pos Fb###### #### stp,frq"},
    {"Fc", false, "beam finder on"},
    {"Fn", false, "beam finder off"},
    {"Fo", false, "set focus on display Fo###"},
    {"Fp", false, "front pos [steps] Fp######"},
    {"Fs", false, "front pos [steps] ZEB Fs######"},
    {"Gc", true, "get cutting speed [m/s] 8000"},
    {"Gd", true, "ZEB get distance repeat Steps"},
    {"Ge", true, "ZEB get distance repeat error"},
    {"Gf", true, "get waterflow"},
    {"Gh", true, "get hour"},
    {"Gr", true, "ZEB get steps on head initsens."},
    {"Gs", true, "get speed [RPM]"},
    {"Gt", true, "get cooling temperature"},
    {"Hb", false, "home pos Hb###### #### stp,frq"},
    {"Hp", false, "home pos [steps] Hpxxxxxx"},
    {"Hs", false, "head stop"},
    {"Ip", true, "input status port"},
    {"Lf", false, "light follower off"},
    {"Lg", false, "GFE status lamp green"},
    {"Ln", false, "light follower on"},
    {"Lr", false, "GFE status lamp red"},
    {"Ly", false, "GFE status lamp yellow"},
    {"Mb", false, "purge on"},
    {"Mf", false, "purge off"},
    {"Mn", false, "refresh on"},
    {"Mo", false, "refresh off"},
    {"Pl", false, "plotter init"},
    {"Po", false, "pressure off"},
    {"Pp", false, "plotpower Ppxxx"},
    {"Pr", false, "pressure on"},
    {"Ps", true, "pressure send fan"},
    {"Qu", false, "quit error"},
    {"Rc", false, "repeat change position"},
    {"Rd", false, "repeat distance ZEB Rd####"},
    {"Re", false, "refresh end"},
    {"Rf", false, "refresh start"},
    {"Rm", false, "calibrate head encoder (with 640 mm)"},
    {"Rn", true, "get eprom rev. number"},
    {"Ro", false, "repeating position"},
    {"Rp", true, "get screen circumf."},
    {"Rs", false, "set repeat  Rs####"},
    {"Rv", false, "standby off"},
    {"Sa", false, "start engrave sequence"},
    {"Sb", false, "standby on"},
    {"Sc", false, "scanner init"},
    {"Sf", false, "scanner off"},
    {"So", false, "stop engrave sequence"},
    {"St", true, "get transmitt status"},
    {"Sv", false, "ZEB set value screen Sv###"},
    {"Sw", false, "black adjustment"},
    {"Tm", false, "watchdog on"},
    {"Tn", false, "watchdog off"},
    {"Ts", false, "water limits to memory"},
    {"Tv", true, "ZEB get measured value screen"},
    {"Un", false, "waste air on"},
    {"Uo", false, "waste air off"},
    {"Wc", false, "water limits clear"},
    {"Wd", true, "get watchdog counter"},
    {"Wn", false, "white adjustment on"},
    {"Wo", false, "white adjustment off"},
    {"Ws", false, "white adjustment"},
};

// Callers of the export pass an array of these entries, so the size is part of the interface:
// entry 2 starts at byte 92. A changed size would shift every entry after the first.
static_assert(sizeof(TRVKommandoListEntry) == 46);

}  // namespace

// A value of 0 for which selects the word, and any other value selects the answer flag as "y" or
// "n". The result is the caller's own buffer, or null when nothing was copied.
char* CKommandoHelp::GetKommandoOrReceive(char* out, WORD index, int which)
{
    // Tested before the buffer, so a wrong index is logged even when the buffer is null.
    if (index >= kCount) {
        TRVERROR_WriteToLOGFile("CKommandoHelp::GetKommandoOrReceive wrong number  \n");
        return nullptr;
    }
    if (out == nullptr)
        return nullptr;
    // The copy has no length limit: the longest words have four characters, so the buffer needs
    // five bytes.
    std::strcpy(out, which == 0 ? kTable[index].word : (kTable[index].answer ? "y" : "n"));
    return out;
}

char* CKommandoHelp::GetKommandoDescription(char* out, WORD index)
{
    // Unlike the word lookup, a wrong index is not logged here.
    if (index >= kCount || out == nullptr)
        return nullptr;
    // The longest description takes 37 bytes with its terminator, and the copy does not check the
    // space.
    std::strcpy(out, kTable[index].description);
    return out;
}

extern "C" {

TRVDRIVER_API char* TRVDRIVER_GetKommando(char* buffer, WORD index)
{
    TRVDRIVER_ENTER();
    if (buffer == nullptr)
        return nullptr;
    CKommandoHelp help;
    return help.GetKommandoOrReceive(buffer, index, 0);
}

TRVDRIVER_API WORD TRVDRIVER_InitKommando(TRVKommandoListEntry* buffer)
{
    TRVDRIVER_ENTER();
    // A null buffer is allowed and only gives the count, so a caller can ask for the size first,
    // make room and call again.
    if (buffer != nullptr) {
        CKommandoHelp help;
        for (WORD i = 0; i < CKommandoHelp::kCount; ++i) {
            // Clearing the whole entry leaves zeros behind both texts instead of whatever the
            // caller's memory held.
            std::memset(&buffer[i], 0, sizeof buffer[i]);
            help.GetKommandoOrReceive(buffer[i].kommando, i, 0);
            help.GetKommandoDescription(buffer[i].description, i);
        }
    }
    return CKommandoHelp::kCount;
}

TRVDRIVER_API BOOL TRVDRIVER_GetReceiveNecessary(char* command)
{
    TRVDRIVER_ENTER();
    if (command == nullptr)
        return 0;
    // A leading @ asks for an answer whatever the table says. The mark is removed in the caller's
    // text, so the command must be writable and is ready to send afterwards.
    if (command[0] == '@') {
        // The length counts the @ but not the terminator, which is exactly the rest of the text
        // with its terminator: for "@Gs1" four bytes move, "Gs1" and the zero. The ranges overlap,
        // so memmove is needed.
        std::memmove(command, command + 1, std::strlen(command));
        return 1;
    }
    // The first two characters as a text: four-character words never match, and a command
    // with parameter digits is found by its word.
    char word[3] = {command[0], command[0] != '\0' ? command[1] : '\0', '\0'};
    // The comparison respects upper and lower case: "Gs" gives 1, "gs" finds nothing, and "Rd0042"
    // is found as Rd and gives 0.
    for (const KommandoEntry& entry : kTable) {
        if (std::strcmp(word, entry.word) == 0)
            return entry.answer ? 1 : 0;
    }
    // Unknown words, and commands with fewer than two characters, count as needing no answer.
    return 0;
}

}  // extern "C"
