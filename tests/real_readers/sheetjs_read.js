// Reads a workbook or a CSV file with SheetJS, as a program that uses it
// would, without options: the first sheet's rows as JSON objects keyed by
// the first row ("json"), or as CSV text in UTF-8 ("csv").
//   node sheetjs_read.js NODE_MODULES FILE json|csv OUT
const fs = require("fs");
const path = require("path");
const [modules, file, kind, out] = process.argv.slice(2);
const XLSX = require(path.join(modules, "xlsx"));
// A CSV file is read as text cells, so a code keeps its zeros; the point
// there is the character set the reader takes.
const book = XLSX.readFile(file, kind === "csv" ? { raw: true } : {});
const sheet = book.Sheets[book.SheetNames[0]];
if (kind === "json") {
    fs.writeFileSync(out, JSON.stringify(XLSX.utils.sheet_to_json(sheet, { defval: null })));
} else {
    fs.writeFileSync(out, XLSX.utils.sheet_to_csv(sheet, { blankrows: false }) + "\n");
}
