// The page's worker: it runs the recovery compiled to WebAssembly
// (app/web/web_main.cpp), so the page stays responsive during a run. This
// script comes first in the worker; emscripten's module follows it. The
// page sends {file, decimalSymbol}; the worker answers with messages of the
// kinds "progress", "started" and "chunk" (an output begins, and its next
// bytes), and "ended" with the run's texts.

// The worker fetches nothing. Without fetch, the module's bytes are decoded
// from this script itself instead of being fetched from a data: URL.
self.fetch = undefined;

var tolvaneSource = null;
var tolvaneReader = null;
var tolvaneWaitingRequest = null;
var tolvaneReady = false;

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
    try {
        Module.ccall('TolvaneWebRun', null, ['string', 'number'], [request.file.name, request.decimalSymbol]);
    } catch (error) {
        tolvaneFailed();
    } finally {
        tolvaneSource = null;
        tolvaneReader = null;
    }
}

onmessage = function (event) {
    if (tolvaneReady) {
        tolvaneRun(event.data);
    } else {
        tolvaneWaitingRequest = event.data;
    }
};

// The chosen File's bytes from `offset`, read in one slice: the count read,
// -1 when the file is gone, -2 when it can no longer be read (changed since
// it was chosen, or refused).
function tolvaneReadSource(offset, pointer, size) {
    try {
        const bytes = tolvaneReader.readAsArrayBuffer(tolvaneSource.slice(offset, offset + size));
        HEAPU8.set(new Uint8Array(bytes), pointer);
        return bytes.byteLength;
    } catch (error) {
        return error.name === 'NotFoundError' ? -1 : -2;
    }
}
