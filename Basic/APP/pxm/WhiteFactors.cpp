// The matt white factors; see WhiteFactors.h.
#include "Basic/APP/pxm/WhiteFactors.h"

#include <array>
#include <mutex>
#include <string>

#include "Includes/InfoMgmt.h"
#include "Includes/OmbraException.h"
#include "platform/ado/AdoPtr.h"
#include "platform/win32/Format.h"

namespace pxm {

namespace {

using Table = std::array<std::array<double, kWhiteFactorsPerSet>, kWhiteFactorSets>;

constexpr Table kBuiltIn = {{
    {1.4, 0, 0, 1, 0, 0, 1, 1.8, 0, 0, 1, 0, 0, 1},
    {0.416, 20.64, 0.6, 1.24, 0.085, -0.008, 2, 0.496, 18.9, 0.6, 1.1, 0.08, -0.01, 2.66},
    {0.442, 21.9, 0.6, 1.32, 0.09, -0.008, 2, 0.53, 20.1, 0.6, 1.17, 0.087, -0.01, 2.66},
    {0.47, 23.2, 0.6, 1.39, 0.095, -0.008, 2, 0.56, 21.2, 0.6, 1.24, 0.092, -0.01, 2.66},
    {0.49, 24.5, 0.6, 1.47, 0.1, -0.008, 2, 0.59, 22.4, 0.6, 1.3, 0.097, -0.01, 2.66},
    {0.52, 25.8, 0.6, 1.55, 0.106, -0.008, 2, 0.62, 23.6, 0.6, 1.38, 0.102, -0.01, 2.66},
    {0.546, 27.09, 0.6, 1.6275, 0.11, -0.008, 2, 0.651, 24.78, 0.6, 1.45, 0.107, -0.01, 2.66},
    {0.572, 28.38, 0.6, 1.705, 0.1166, -0.008, 2, 0.682, 25.96, 0.6, 1.518, 0.11, -0.01, 2.66},
    {0.598, 29.7, 0.6, 1.78, 0.12, -0.008, 2, 0.71, 27.14, 0.6, 1.59, 0.12, -0.01, 2.66},
    {0.624, 30.96, 0.6, 1.86, 0.127, -0.008, 2, 0.74, 28.32, 0.6, 1.66, 0.12, -0.01, 2.66},
}};

// The columns in the order of _EMattWhiteFactors, as the information database names them.
constexpr const char* kColumns[kWhiteFactorsPerSet] = {
    "upper_l_corr_0",       "upper_l_corr_1",       "upper_l_corr_2",       "upper_c_corr_white_0",
    "upper_c_corr_white_1", "upper_c_corr_white_2", "upper_c_corr_white",   "lower_l_corr_0",
    "lower_l_corr_1",       "lower_l_corr_2",       "lower_c_corr_white_0", "lower_c_corr_white_1",
    "lower_c_corr_white_2", "lower_c_corr_white",
};

// The table is loaded and read under this lock: two simulations on different threads never
// load it twice at once, and nobody reads a row while it is written.
std::mutex g_mutex;
Table g_table = kBuiltIn;
bool g_loaded = false;

[[noreturn]] void ThrowLoadError(int line)
{
    throw new COmbraException(OMBRA_E_INVALIDVALUE, StripSourcePath(__FILE__), line);
}

// Reads every row of the database table; a row is taken whole or not at all.
void Load()
{
    _ConnectionPtr connection;
    DllGetDBConnection(connection);
    if (!connection)
        throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
    _RecordsetPtr rows;
    ThrowIfFailedNoItf(rows.CreateInstance());
    rows.Open("SELECT * FROM matt_white_factors ORDER BY [set]", connection, adOpenForwardOnly, adLockReadOnly,
              adCmdText);
    while (!rows.IsEOF()) {
        if (rows.IsNull("set"))
            ThrowLoadError(__LINE__);
        const int set = rows.GetInt32("set");
        if (set < 0 || set >= kWhiteFactorSets) {
            DllLogMsg(0x08, __FILE__, __LINE__,
                      win32::Format("Error: matt white factors: set %d is outside 0 to 9 and is skipped", set).c_str());
            rows.MoveNext();
            continue;
        }
        std::array<double, kWhiteFactorsPerSet> row;
        for (int f = 0; f < kWhiteFactorsPerSet; ++f) {
            if (rows.IsNull(kColumns[f]))
                ThrowLoadError(__LINE__);
            row[f] = rows.GetDouble(kColumns[f]);
        }
        g_table[set] = row;
        rows.MoveNext();
    }
    rows.Close();
}

}  // namespace

double MattWhiteFactor(int set, _EMattWhiteFactors factor)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) {
        Load();
        g_loaded = true;
    }
    return g_table[set][factor];
}

void ResetMattWhiteFactors()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_table = kBuiltIn;
    g_loaded = false;
}

}  // namespace pxm
