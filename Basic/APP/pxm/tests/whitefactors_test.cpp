// The matt white factors: the built-in table, rows of the information database, a dropped and
// re-created table, NULL values, and sets and factors outside the table.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/pxm/tests/PxmTestSupport.h"
#include "Includes/InfoMgmt.h"

namespace {

using pxmtest::PxmHost;

// Checks the HRESULT with a non-fatal EXPECT, so a wrong result is reported with its set and
// factor and the caller still gets the value to compare.
double Factor(ICOMSimulation* simulation, int set, _EMattWhiteFactors factor, HRESULT expected = S_OK)
{
    // No factor in these tests has this value, so a call that returns S_OK without writing its
    // result fails the caller's comparison too.
    double value = -12345;
    EXPECT_EQ(simulation->getMattWhiteFactor(set, factor, &value), expected) << set << " " << factor;
    return value;
}

// Column order matters: after the key come seven upper and then seven lower factors, the order
// InsertRow fills by position and the tests count from 0 to 13. [set] is in brackets because SET
// is an SQL keyword.
constexpr const char* kCreate =
    "CREATE TABLE matt_white_factors ([set] INTEGER CONSTRAINT PK_matt_white_factors PRIMARY KEY, "
    "upper_l_corr_0 REAL DEFAULT 0, upper_l_corr_1 REAL DEFAULT 0, upper_l_corr_2 REAL DEFAULT 0, "
    "upper_c_corr_white_0 REAL DEFAULT 0, upper_c_corr_white_1 REAL DEFAULT 0, upper_c_corr_white_2 REAL DEFAULT 0, "
    "upper_c_corr_white REAL DEFAULT 0, lower_l_corr_0 REAL DEFAULT 0, lower_l_corr_1 REAL DEFAULT 0, "
    "lower_l_corr_2 REAL DEFAULT 0, lower_c_corr_white_0 REAL DEFAULT 0, lower_c_corr_white_1 REAL DEFAULT 0, "
    "lower_c_corr_white_2 REAL DEFAULT 0, lower_c_corr_white REAL DEFAULT 0)";

// Factor f gets base + f, so all 14 columns differ and a swapped pair would show: base 100 gives
// 100 to 113.
std::string InsertRow(int set, double base)
{
    std::string sql = "INSERT INTO matt_white_factors VALUES (" + std::to_string(set);
    for (int f = 0; f < 14; ++f)
        sql += ", " + std::to_string(base + f);
    return sql + ")";
}

TEST(MattWhiteFactors, BuiltInValuesWithAnEmptyTable)
{
    PxmHost pxm;
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    EXPECT_DOUBLE_EQ(Factor(simulation, 5, UpperLCorr1), 25.8);
    EXPECT_DOUBLE_EQ(Factor(simulation, 0, UpperLCorr0), 1.4);
    EXPECT_DOUBLE_EQ(Factor(simulation, 9, LowerLCorrWhite), 2.66);
    EXPECT_DOUBLE_EQ(Factor(simulation, 5, LowerCCorrWhite1), 0.102);
    // One step past each end: sets run from 0 to 9 and factors from 0 to 13.
    for (auto [set, factor] : {std::pair{10, 0}, std::pair{-1, 0}, std::pair{0, 14}, std::pair{0, -1}}) {
        Factor(simulation, set, static_cast<_EMattWhiteFactors>(factor), E_FAIL);
        EXPECT_EQ(pxmtest::ErrorOf(simulation), OMBRA_E_INDEX);
    }
}

TEST(MattWhiteFactors, DatabaseRowReplacesItsSetAlone)
{
    PxmHost pxm;
    _ConnectionPtr db;
    DllGetDBConnection(db);
    ASSERT_TRUE(db);
    // The rows must be in the table before the first factor is asked for, since that call loads
    // them.
    db.Execute(InsertRow(3, 100));
    db.Execute(InsertRow(12, 500));
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    for (int f = 0; f < 14; ++f)
        EXPECT_DOUBLE_EQ(Factor(simulation, 3, static_cast<_EMattWhiteFactors>(f)), 100.0 + f);
    EXPECT_DOUBLE_EQ(Factor(simulation, 4, UpperLCorr1), 24.5);
    // Set 12 lies outside 0 to 9: its row is passed over with one log line and does not fail the
    // load.
    int skipped = 0;
    for (const FakeLogger::Line& line : pxm.host.logger->Lines())
        skipped += line.text.find("set 12") != std::string::npos;
    EXPECT_EQ(skipped, 1);
    // Loaded once: a later row is not read.
    db.Execute(InsertRow(4, 200));
    EXPECT_DOUBLE_EQ(Factor(simulation, 4, UpperLCorr1), 24.5);
}

TEST(MattWhiteFactors, FailedLoadIsTriedAgain)
{
    PxmHost pxm;
    _ConnectionPtr db;
    DllGetDBConnection(db);
    ASSERT_TRUE(db);
    // Dropped before any factor is read, so the first load has no table to query and even a set
    // with built-in values gives E_FAIL.
    db.Execute("DROP TABLE matt_white_factors");
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    Factor(simulation, 5, UpperLCorr1, E_FAIL);
    EXPECT_EQ(pxmtest::ErrorOf(simulation), 22);
    db.Execute(kCreate);
    db.Execute(InsertRow(5, 1));
    // The columns not named here take their default 0, which leaves upper_l_corr_0 as the only
    // NULL.
    db.Execute("INSERT INTO matt_white_factors ([set], upper_l_corr_0) VALUES (6, NULL)");
    // Set 5 is read before the NULL of set 6 ends the load; it keeps its new values.
    Factor(simulation, 5, UpperLCorr1, E_FAIL);
    db.Execute("DELETE FROM matt_white_factors WHERE [set] = 6");
    // The load now runs to its end; 2.0 is base 1 plus 1 for the second factor.
    EXPECT_DOUBLE_EQ(Factor(simulation, 5, UpperLCorr1), 2.0);
    // Set 6 has no row any more and answers with its built-in value.
    EXPECT_DOUBLE_EQ(Factor(simulation, 6, UpperLCorr0), 0.546);
}

}  // namespace
