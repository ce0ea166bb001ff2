// The English (United States) warning texts, exactly as the system has always shown them.
#include "Basic/APP/WarnTexts/detail/Blocks.h"

namespace warntexts::detail {
namespace {

// The master list of ids: Complete walks these 33 rows for each block and appends those the
// translation lacks. A row added here therefore turns up in all nine blocks, in English until a
// language table gets the same id, while a row added only to a language table stays in that one
// block. Ids 27 and 28 have no row, so Complete never supplies them.
constexpr AFX_STRING_RESOURCE kTexts[] = {
    {1, "Insufficient memory.\nClose other applications or designs immediately !"},
    {2, "Insufficient memory.\nApplications may run slowly !"},
    {3, "An error occurred during UNICODE string conversion !\nThe application will be continued without interruption !"},
    {4, "One or more separations do not have a cutline !"},
    {5, "File currently in use !  Cannot be processed ! "},
    {6, "Nothing selected !"},
    {7, "This file is read-only. You must save to different filename !"},
    {8, "No polygon selected !"},
    {9, "Could not find production calibration !"},
    {10, "Measurement failure ! Sample converted to last known good."},
    {11, "If you use 'cylindric' or 'inverse cylindric' engrave mode you can use the resulting file on multibeam exposers !"},
    {12, "No help is available. Maybe the Help.txt in data-dir is incorrect !"},
    {13, "No predefined cursors available. \nMaybe the file does not exist or access violation !"},
    {14, "Invalid clipboard file !"},
    {15, "Please, close clipboard file and try again !"},
    {16, "Some separations have been deselected. Their raster parameter(s) would lead to a different file size than the first selected separation !"},
    {17, "Customer name not valid !"},
    {18, "Please insert a valid color book name !"},
    {19, "The base color for some separations has not been found in the color book !"},
    {20, "No sufficient memory for preview !"},
    {21, "Please insert a valid graph name !"},
    {22, "None or more than one separation(s) in the file !"},
    {23, "Too much files are selected for combination !\nThe last selected file will be ignored !"},
    {24, "The filling process can not be completed, because of  insufficient memory !\nStart fill again to complete the filling prozess !"},
    {25, "Emboss requires at least one separation !\nIf more separations are available only the first one will be used !"},
    {26, "Design has one or more mask(s). Flatten mask before selecting free logo !"},
    {29, "A file cannot be saved on a read only drive.\nPlease choose another drive !"},
    {30, "Shape is too small for preview !"},
    {31, "The color book is read only !\nYou cannot append colors !"},
    {32, "One or more colors already exists in color book and could not be overwritten !"},
    {33, "Drop value will be changed due to limitations of Image7000 file format !\nImage7000 file formats are only able to store drop values which exatly fits to the Res Y !"},
    {34, "The colorway is locked. No changes could be submitted !"},
    {35, "File is already open !\nPlease use drag&drop to export the colorway !"},
};

}  // namespace

// Complete calls this once per block, nine times in a load. English (0x0409) and Turkish (0x041F)
// have a null pointer in kBlocks instead of a table function: Complete then starts from an empty
// span, finds no id held and copies all 33 rows in table order.
std::span<const AFX_STRING_RESOURCE> EnglishTexts()
{
    // The span takes its length from the array, so a new row needs no count changed elsewhere.
    return kTexts;
}

}  // namespace warntexts::detail
