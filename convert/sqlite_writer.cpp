#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "convert/format_writer.h"
#include "convert/number_text.h"
#include "platform/cp437.h"

namespace {

// A name as an SQL identifier: in double quotes, each one inside written
// twice, so that no name can end it and change the statement.
std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The table's name: the record file's, in printable ASCII.
std::string tableNameOf(const ShortString& stem) {
    std::string name;
    for (char c : stem) {
        const auto b = static_cast<unsigned char>(c);
        name += b < 0x20 || b >= 0x7F ? '_' : c;
    }
    return name.empty() ? "records" : name;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The field names as column names, in UTF-8; an empty name, or one that an
// earlier field has already (SQL names ignore case), is made unique by the
// field's number.
std::vector<std::string> columnNamesOf(const FieldList& fields) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string name = cp437TextToUtf8(fields[i].name);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.empty()) name = "FIELD";
        if (taken.count(lowerAscii(name)) != 0) name += "_" + std::to_string(i + 1);
        taken.insert(lowerAscii(name));
        names.push_back(name);
    }
    return names;
}

const char* columnTypeOf(const FieldDescriptor& f) {
    if (f.type != 'N') return "TEXT";
    return f.decimals == 0 ? "INTEGER" : "REAL";
}

// One table in a database file, built in one transaction: under a name of
// its own, put in the old table's place just before the commit, or, when
// appending, added to the table itself. Until the commit the database is
// as it was, also when the program is killed (SQLite's journal undoes
// what was begun).
class SqliteOutput : public ValueWriter {
public:
    SqliteOutput(Runtime& rt, const ShortString& target) : rt_(rt), target_(target) {}
    ~SqliteOutput() override {
        sqlite3_finalize(insert_);
        if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }

    // False when the database cannot be opened or the table not begun.
    bool start(const ConversionSettings& settings, const FieldList& fields) {
        const std::string path = rt_.platform.files.hostPath(target_);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return false;
        table_ = tableNameOf(recordFileStem(settings));
        append_ = settings.sqliteAppend;
        building_ = append_ ? table_ : table_ + "~new";
        const std::vector<std::string> columns = columnNamesOf(fields);
        std::string definitions;
        std::string names;
        std::string parameters;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const char* comma = i == 0 ? "" : ", ";
            definitions += comma + quotedName(columns[i]) + " " + columnTypeOf(fields[i]);
            names += comma + quotedName(columns[i]);
            parameters += comma + std::string("?");
        }
        if (!exec("BEGIN IMMEDIATE")) return false;
        if (!append_ && !exec("DROP TABLE IF EXISTS " + quotedName(building_))) return false;
        if (!exec("CREATE TABLE " + std::string(append_ ? "IF NOT EXISTS " : "") + quotedName(building_) + " (" +
                  definitions + ")"))
            return false;
        const std::string insert = "INSERT INTO " + quotedName(building_) + " (" + names + ") VALUES (" + parameters +
                                   ")";
        return sqlite3_prepare_v2(db_, insert.c_str(), static_cast<int>(insert.size()), &insert_, nullptr) == SQLITE_OK;
    }

    void writeRecord(std::span<const FieldValue> record) override {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (bind(static_cast<int>(i) + 1, record[i]) != SQLITE_OK) valueWritingFailed(rt_, target_);
        }
        if (sqlite3_step(insert_) != SQLITE_DONE) valueWritingFailed(rt_, target_);
        sqlite3_reset(insert_);
    }

    void finish(bool keep) override {
        sqlite3_finalize(std::exchange(insert_, nullptr));
        if (!keep) return;  // the destructor rolls back
        if (!append_ && !(exec("DROP TABLE IF EXISTS " + quotedName(table_)) &&
                          exec("ALTER TABLE " + quotedName(building_) + " RENAME TO " + quotedName(table_))))
            valueWritingFailed(rt_, target_);
        if (!exec("COMMIT")) valueWritingFailed(rt_, target_);
    }

private:
    bool exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Values only ever as parameters. A whole number that fits 64 bits is
    // an integer, another number a real, what is no number its text.
    int bind(int parameter, const FieldValue& v) {
        if (v.isBlank) return sqlite3_bind_null(insert_, parameter);
        if (!v.isNumber)
            return sqlite3_bind_text(insert_, parameter, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
        if (isWholeNumber(v.text)) {
            errno = 0;
            char* end = nullptr;
            const long long n = std::strtoll(v.text.c_str(), &end, 10);
            if (errno == 0 && *end == '\0') return sqlite3_bind_int64(insert_, parameter, n);
        }
        return sqlite3_bind_double(insert_, parameter, v.number);
    }

    Runtime& rt_;
    ShortString target_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::string table_;
    std::string building_;
    bool append_ = false;
};

std::unique_ptr<ValueWriter> openSqlite(ConversionRun& run) {
    auto out = std::make_unique<SqliteOutput>(run.rt, run.settings.outputFileName);
    if (!out->start(run.settings, run.recordFile.fields)) {
        pressAnyKey(run.rt, "Cannot create file " + fileBaseName(run.settings.outputFileName), ",");
        return nullptr;
    }
    return out;
}

}  // namespace

const FormatWriter sqliteWriter{
    .blanks = BlankHandling::Strip,
    .charset = OutputCharset::Utf8,
    .openValueWriter = openSqlite,
};
