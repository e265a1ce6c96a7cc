// The page's worker: it runs the recovery compiled to WebAssembly
// (app/web/web_main.cpp), so the page stays responsive during a run. This
// script comes first in the worker; emscripten's module follows it. The
// page sends {file, decimalSymbol, strictAdif, codePage, suspectApart}; the worker answers with messages of the
// kinds "progress" and "ended", the latter with the run's texts and its
// outputs, each one Blob made of the chunks the run handed over; and as the
// run goes, "started" and "chunk" for each output, so that the page holds
// what was written should it stop the run by ending this worker.

// The worker fetches nothing. Without fetch, the module's bytes are decoded
// from this script itself instead of being fetched from a data: URL.
self.fetch = undefined;

// The File is read in pieces this large, and the run is given its slices
// from them: a browser reads a File the faster the fewer the reads.
const kReadAheadBytes = 16 << 20;

var tolvaneSource = null;
var tolvaneReader = null;
var tolvaneAhead = null;  // {offset, bytes}: the piece of the File read last
var tolvaneOutputs = new Map();  // output name -> its chunks so far, as Blobs
var tolvaneWaitingRequest = null;
var tolvaneReady = false;
// Where the run's time went, in milliseconds; the page's figures show it.
var tolvaneTimings = null;

// Kept apart from the bytes the page saves; nothing of them reaches the page.
var Module = {
    print: function () {},
    printErr: function () {},
    onRuntimeInitialized: function () {
        tolvaneReady = true;
        if (tolvaneWaitingRequest !== null) {
            const request = tolvaneWaitingRequest;
            tolvaneWaitingRequest = null;
            tolvaneRun(request);
        }
    },
    onAbort: function () {
        tolvaneFailed();
    },
};

// A run that stopped in a way the recovery could not report itself: told to
// the page in words, never as a trace.
function tolvaneFailed() {
    postMessage({kind: 'failed'});
}

function tolvaneRun(request) {
    tolvaneSource = request.file;
    tolvaneReader = new FileReaderSync();
    tolvaneAhead = null;
    tolvaneOutputs = new Map();
    tolvaneTimings = {started: performance.now(), readMs: 0, reads: 0, handOffMs: 0, chunks: 0, runMs: 0};
    try {
        Module.ccall('TolvaneWebRun', null, ['string', 'number', 'number', 'number', 'number'],
                     [request.file.name, request.decimalSymbol, request.strictAdif, request.codePage,
                      request.suspectApart]);
    } catch (error) {
        tolvaneFailed();
    } finally {
        tolvaneSource = null;
        tolvaneReader = null;
        tolvaneAhead = null;
        tolvaneOutputs = new Map();
    }
}

onmessage = function (event) {
    if (tolvaneReady) {
        tolvaneRun(event.data);
    } else {
        tolvaneWaitingRequest = event.data;
    }
};

// The chosen File's bytes from `offset`, up to `size` of them copied into
// the module's memory at `pointer`: the count (0 at the end), -1 when the
// file is gone, -2 when it can no longer be read (changed since it was
// chosen, or refused).
function tolvaneReadSource(offset, pointer, size) {
    try {
        const ahead = tolvaneAhead;
        if (ahead === null || offset < ahead.offset || offset >= ahead.offset + ahead.bytes.length) {
            const started = performance.now();
            const end = offset + Math.max(size, kReadAheadBytes);
            tolvaneAhead = {offset: offset, bytes: new Uint8Array(tolvaneReader.readAsArrayBuffer(tolvaneSource.slice(offset, end)))};
            tolvaneTimings.readMs += performance.now() - started;
            tolvaneTimings.reads += 1;
        }
        const from = offset - tolvaneAhead.offset;
        const count = Math.min(size, tolvaneAhead.bytes.length - from);
        HEAPU8.set(tolvaneAhead.bytes.subarray(from, from + count), pointer);
        return count;
    } catch (error) {
        return error.name === 'NotFoundError' ? -1 : -2;
    }
}

// The next `size` bytes of an output, kept as a Blob: the browser holds its
// bytes from now on, outside the module's memory and the worker's.
// The page gets each chunk at once too, so that a run it stops by ending
// this worker leaves it every line handed over.
function tolvaneOutputChunk(name, data, size) {
    const started = performance.now();
    const chunk = new Blob([HEAPU8.subarray(data, data + size)]);
    tolvaneOutputs.get(name).push(chunk);
    postMessage({kind: 'chunk', name: name, blob: chunk});
    tolvaneTimings.handOffMs += performance.now() - started;
    tolvaneTimings.chunks += 1;
}

// True when the browser still holds every chunk. A browser keeps a tab's
// Blobs up to a limit of its own (some hundred MB where it cannot page them
// to disk); a chunk past it is lost, and so is a download made of it. One
// byte read from each chunk tells.
function tolvaneChunksKept(chunks) {
    const reader = new FileReaderSync();
    for (const chunk of chunks) {
        try {
            reader.readAsArrayBuffer(chunk.slice(0, 1));
        } catch (error) {
            return false;
        }
    }
    return true;
}

// Each output as one Blob of its chunks (which copies nothing), for the
// page's downloads, with its size and whether the browser kept it whole;
// the map is typed as a picture, so the page can show it.
function tolvaneFinishedOutputs() {
    const outputs = [];
    tolvaneOutputs.forEach(function (chunks, name) {
        const type = name.endsWith('.svg') ? 'image/svg+xml' : 'application/octet-stream';
        const blob = new Blob(chunks, {type: type});
        outputs.push({name: name, blob: blob, size: blob.size, kept: tolvaneChunksKept(chunks)});
    });
    return outputs;
}
