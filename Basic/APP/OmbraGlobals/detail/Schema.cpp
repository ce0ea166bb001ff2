#include "Basic/APP/OmbraGlobals/detail/Schema.h"

#include <optional>
#include <string>

#include <sqlite3.h>

#include "Includes/OmbraException.h"

namespace ombraglobals::detail {
namespace {

// The tables as SQLite declares them. Counters are AUTOINCREMENT keys (an id is never used
// twice), 32-bit numbers INTEGER, doubles REAL, texts TEXT, a name of at most 50 characters
// carries a CHECK of its length, a byte a CHECK of its range, and yes/no is 1 or 0. Constraint
// names are those of the schema; the foreign keys stand in the CREATE statements, since SQLite
// adds no constraint to an existing table.
constexpr const char* kCreateVersions =
    "CREATE TABLE versions (version_id INTEGER CONSTRAINT PK_versions PRIMARY KEY, version_comments TEXT, "
    "version_byscript INTEGER)";

// Version 20000, in the order the tables were first made.
constexpr const char* kConvertTables[] = {
    "CREATE TABLE colors (color_id INTEGER CONSTRAINT PK_colors PRIMARY KEY AUTOINCREMENT, "
    "color_name TEXT CHECK (length(color_name) <= 50), "
    "color_set INTEGER CONSTRAINT FK_colors_colorsets REFERENCES colorsets (colorset_id) "
    "ON UPDATE CASCADE ON DELETE CASCADE, "
    "color_ref INTEGER, color_x REAL, color_y REAL, color_z REAL, color_properties INTEGER)",

    "CREATE TABLE colorsequences (colorsequence_set INTEGER, colorsequence_color INTEGER, "
    "colorsequence_pos INTEGER, "
    "CONSTRAINT PK_colorsequences PRIMARY KEY (colorsequence_set, colorsequence_color), "
    "CONSTRAINT FK_colorsequences_colors FOREIGN KEY (colorsequence_color) REFERENCES colors (color_id) "
    "ON UPDATE CASCADE ON DELETE CASCADE, "
    "CONSTRAINT FK_colorsequences_colorsets FOREIGN KEY (colorsequence_set) REFERENCES colorsets (colorset_id) "
    "ON UPDATE CASCADE ON DELETE CASCADE)",

    "CREATE TABLE colorsets (colorset_id INTEGER CONSTRAINT PK_colorsets PRIMARY KEY AUTOINCREMENT, "
    "colorset_name TEXT CHECK (length(colorset_name) <= 50), colorset_type INTEGER, colorset_properties INTEGER, "
    "colorset_rows INTEGER DEFAULT 5, colorset_cols INTEGER DEFAULT 5)",

    "CREATE TABLE graph_presets (graph_preset_id INTEGER CONSTRAINT PK_graph_presets PRIMARY KEY AUTOINCREMENT, "
    "graph_preset_name TEXT CHECK (length(graph_preset_name) <= 50), "
    "graph_preset_type INTEGER DEFAULT 0 CHECK (graph_preset_type BETWEEN 0 AND 255), "
    "graph_preset_max_value INTEGER DEFAULT 0, graph_preset_values INTEGER DEFAULT 0)",

    "CREATE TABLE graph_preset_values (graph_preset_value_id INTEGER, graph_preset_value_key INTEGER, "
    "graph_preset_value_value INTEGER DEFAULT 0, "
    "CONSTRAINT PK_graph_preset_values PRIMARY KEY (graph_preset_value_id, graph_preset_value_key), "
    "CONSTRAINT FK_graph_preset_values_graph_presets FOREIGN KEY (graph_preset_value_id) "
    "REFERENCES graph_presets (graph_preset_id) ON UPDATE CASCADE ON DELETE CASCADE)",

    "CREATE TABLE matt_white_factors ([set] INTEGER CONSTRAINT PK_matt_white_factors PRIMARY KEY, "
    "upper_l_corr_0 REAL DEFAULT 0, upper_l_corr_1 REAL DEFAULT 0, upper_l_corr_2 REAL DEFAULT 0, "
    "upper_c_corr_white_0 REAL DEFAULT 0, upper_c_corr_white_1 REAL DEFAULT 0, upper_c_corr_white_2 REAL DEFAULT 0, "
    "upper_c_corr_white REAL DEFAULT 0, "
    "lower_l_corr_0 REAL DEFAULT 0, lower_l_corr_1 REAL DEFAULT 0, lower_l_corr_2 REAL DEFAULT 0, "
    "lower_c_corr_white_0 REAL DEFAULT 0, lower_c_corr_white_1 REAL DEFAULT 0, lower_c_corr_white_2 REAL DEFAULT 0, "
    "lower_c_corr_white REAL DEFAULT 0)",

    "CREATE TABLE collections (collection_id INTEGER CONSTRAINT PK_collections PRIMARY KEY AUTOINCREMENT, "
    "collection_name TEXT CHECK (length(collection_name) <= 50))",

    "CREATE TABLE dyestuff_groups (dyestuff_group_id INTEGER CONSTRAINT PK_dyestuff_groups PRIMARY KEY AUTOINCREMENT, "
    "dyestuff_group_name TEXT CHECK (length(dyestuff_group_name) <= 50))",

    "CREATE TABLE printing_processes (printing_process_id INTEGER CONSTRAINT PK_printing_processes PRIMARY KEY "
    "AUTOINCREMENT, printing_process_name TEXT CHECK (length(printing_process_name) <= 50))",

    "CREATE TABLE digital_printing_processes (digital_printing_process_id INTEGER "
    "CONSTRAINT PK_digital_printing_processes PRIMARY KEY AUTOINCREMENT, "
    "digital_printing_process_name TEXT CHECK (length(digital_printing_process_name) <= 50))",
};
constexpr const char* kInsertConverted =
    "INSERT INTO versions (version_id, version_comments, version_byscript) "
    "VALUES (20000, 'Converted to 2.00/00', 1)";

// Version 20001.
constexpr const char* kCreateKeywords =
    "CREATE TABLE keywords (keyword_id INTEGER CONSTRAINT PK_keywords PRIMARY KEY AUTOINCREMENT, "
    "keyword_name TEXT CHECK (length(keyword_name) <= 50))";
constexpr const char* kInsertKeywords =
    "INSERT INTO versions (version_id, version_comments, version_byscript) "
    "VALUES (20001, 'Update due to missing keywords table.', 1)";

constexpr const char* kSelectVersions = "SELECT * FROM versions ORDER BY version_id DESC";

// The class contexts of the creation: in-process server, in-process handler, local server.
constexpr DWORD kCreateContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

_RecordsetPtr NewRecordset()
{
    _RecordsetPtr recordset;
    ThrowIfFailedNoItf(recordset.CreateInstance(CLSID_AdoRecordset, kCreateContext));
    return recordset;
}

// The schema version, or nullopt when there is no versions table. Only a failure of the
// statement itself (SQLite's plain error, as for a missing table) counts as "no table": a lock,
// a disk error or a damaged file is thrown as it is.
std::optional<int> ReadVersion(_ConnectionPtr& connection)
{
    _RecordsetPtr versions = NewRecordset();
    try {
        versions.Open(kSelectVersions, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    } catch (const ado::DbError& error) {
        if (error.PrimaryCode() == SQLITE_ERROR)
            return std::nullopt;
        throw;
    }
    int version = kSchemaEmpty;
    if (!versions.IsEOF()) {
        try {
            version = versions.GetInt32("version_id");
        } catch (const ado::DbError& error) {
            // A version that is no 32-bit integer stops the work before anything is written.
            throw ado::DbError(error.Error(), error.SqliteCode(),
                               std::string("unreadable schema version: ") + error.Message(), kSelectVersions);
        }
    }
    versions.Close();
    return version;
}

// True when the database holds a table of that name.
bool HasTable(_ConnectionPtr& connection, const char* name)
{
    _RecordsetPtr tables = NewRecordset();
    tables.Open(std::string("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = '") + name + "'",
                connection);
    bool found = tables.GetInt32("n") > 0;
    tables.Close();
    return found;
}

void Upgrade(_ConnectionPtr& connection)
{
    std::optional<int> version = ReadVersion(connection);
    if (!version) {
        connection.Execute(kCreateVersions);
        version = kSchemaEmpty;
    }
    if (*version < kSchemaConverted) {
        for (const char* statement : kConvertTables)
            connection.Execute(statement);
        connection.Execute(kInsertConverted);
    }
    if (*version < kSchemaKeywords) {
        try {
            connection.Execute(kCreateKeywords);
        } catch (const ado::DbError& error) {
            // Only "the table is there already" is passed over: any other failure (a lock, the
            // disk) must not lead to the version row of a table that is missing.
            if (error.PrimaryCode() != SQLITE_ERROR || !HasTable(connection, "keywords"))
                throw;
        }
        connection.Execute(kInsertKeywords);
    }
}

}  // namespace

void CreateOrUpgradeSchema(_ConnectionPtr& connection)
{
    // One SELECT for a database that is up to date; no transaction, so a read-only one opens.
    std::optional<int> version = ReadVersion(connection);
    if (version && *version >= kSchemaKeywords)
        return;
    // The upgrade is all or nothing: a failed step leaves the database as it was, and since no
    // connection is registered then, the next caller tries again.
    connection.Execute("BEGIN IMMEDIATE");
    try {
        Upgrade(connection);
        connection.Execute("COMMIT");
    } catch (...) {
        try {
            connection.Execute("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

}  // namespace ombraglobals::detail
