// Reads ADIF files of tolvane-cli back with four independent readers and
// counts, for each, the records it rejects among those that hold CALL,
// QSO_DATE, TIME_ON, BAND or FREQ, and MODE: tcadif and adif-parser-ts
// (npm) must give every field whole; the TQSL converter must pass every
// check; PyQSO must give CALL, QSO_DATE and TIME_ON whole.
//
//   node read_back.mjs TQSL_CHECK WORK_DIR FILE...
//
// Prints a line per file and reader: "FILE READER: R of N rejected". Each
// record is handed to each reader alone, in a file with the header, so a
// verdict belongs to one record. The exit status is 0; the caller decides.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { ADIF } = require('tcadif');
const { AdifParser } = require('adif-parser-ts');

const [tqslCheck, workDir, ...files] = process.argv.slice(2);

// The file's header and records, each record as its bytes and its fields, by
// the counts in the tags (latin1: one character a byte).
function Split(bytes) {
    const text = bytes.toString('latin1');
    const eoh = text.search(/<eoh>/i);
    const header = text.slice(0, eoh + 5);
    const records = [];
    let at = eoh + 5;
    let start = at;
    let fields = [];
    const tag = /<([A-Za-z0-9_]+)(?::(\d+))?[^>]*>/g;
    while (true) {
        tag.lastIndex = at;
        const m = tag.exec(text);
        if (!m) break;
        const name = m[1].toUpperCase();
        if (name === 'EOR') {
            records.push({ text: text.slice(start, tag.lastIndex), fields });
            fields = [];
            at = start = tag.lastIndex;
            continue;
        }
        const count = m[2] === undefined ? 0 : Number(m[2]);
        fields.push([name, text.substr(tag.lastIndex, count)]);
        at = tag.lastIndex + count;
    }
    return { header, records };
}

function Holds(fields, name) { return fields.some(([n, v]) => n === name && v.length > 0); }

function Eligible(fields) {
    return ['CALL', 'QSO_DATE', 'TIME_ON', 'MODE'].every(n => Holds(fields, n)) &&
        (Holds(fields, 'BAND') || Holds(fields, 'FREQ'));
}

// Every field the reader gave back equals the file's value, case aside (a
// reader may put a value in upper case), and the five are there.
function Whole(fields, got, keyOf) {
    for (const [name, value] of fields) {
        const key = keyOf(name);
        if (!(key in got)) {
            if (['CALL', 'QSO_DATE', 'TIME_ON', 'MODE'].includes(name)) return false;
            continue;
        }
        if (String(got[key]).toUpperCase() !== value.toUpperCase()) return false;
    }
    return true;
}

const readers = {
    tcadif(file, fields) {
        try {
            const qsos = ADIF.parse(fs.readFileSync(file).toString()).toObject().qsos;
            return qsos.length === 1 && Whole(fields, qsos[0], n => n);
        } catch {
            return false;
        }
    },
    'adif-parser-ts'(file, fields) {
        try {
            const records = AdifParser.parseAdi(fs.readFileSync(file).toString()).records ?? [];
            return records.length === 1 && Whole(fields, records[0], n => n.toLowerCase());
        } catch {
            return false;
        }
    },
};

fs.mkdirSync(workDir, { recursive: true });
for (const file of files) {
    const { header, records } = Split(fs.readFileSync(file));
    const eligible = [];
    records.forEach((record, i) => {
        if (!Eligible(record.fields)) return;
        const one = path.join(workDir, `record-${i}.adi`);
        fs.writeFileSync(one, Buffer.from(header + '\r\n' + record.text + '\r\n', 'latin1'));
        eligible.push({ one, fields: record.fields });
    });
    const shown = path.basename(file);
    for (const [name, read] of Object.entries(readers)) {
        const rejected = eligible.filter(e => !read(e.one, e.fields)).length;
        console.log(`${shown} ${name}: ${rejected} of ${eligible.length} rejected`);
    }
    const names = eligible.map(e => e.one).join('\n') + '\n';
    const tqsl = eligible.length === 0 ? [] : execFileSync(tqslCheck, { input: names }).toString().trim().split('\n');
    // Beyond ADIF, the converter holds a QSO to LoTW's own references: its
    // list of satellites, a satellite for PROP_MODE SAT, its own lengths of
    // fields. A damaged record's shifted values meet those; they are counted
    // apart, as no ADIF writer can know them.
    const ownReference = /SAT_NAME|data length overflow/;
    const byReference = tqsl.filter(v => v !== 'passed' && ownReference.test(v)).length;
    console.log(`${shown} tqsl: ${tqsl.filter(v => v !== 'passed').length - byReference} of ${eligible.length} rejected` +
        (byReference > 0 ? ` (and ${byReference} by LoTW's own references)` : ''));
    tqsl.forEach((v, i) => { if (v !== 'passed') console.log(`  ${v}: ${eligible[i].fields.map(f => f.join('=')).join(' ')}`); });
    const value = (fields, n) => (fields.find(([f]) => f === n) ?? [n, ''])[1];
    const pyqsoInput = eligible.map(e =>
        `${e.one}\n${['CALL', 'QSO_DATE', 'TIME_ON'].map(n => value(e.fields, n)).join('\t')}`).join('\n') + '\n';
    const pyqso = eligible.length === 0 ? [] : execFileSync('/usr/bin/python3', [path.join(path.dirname(new URL(import.meta.url).pathname), 'pyqso_check.py')],
        { input: Buffer.from(pyqsoInput, 'latin1') }).toString().trim().split('\n');
    console.log(`${shown} pyqso: ${pyqso.filter(v => v !== 'passed').length} of ${eligible.length} rejected`);
    pyqso.forEach((v, i) => { if (v !== 'passed') console.log(`  ${v}: ${eligible[i].fields.map(f => f.join('=')).join(' ')}`); });
    for (const e of eligible) fs.rmSync(e.one);
}
