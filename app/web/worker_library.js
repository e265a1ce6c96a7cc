// The calls the recovery makes on the page's worker (declared in
// platform/web/platform_web.cpp and app/web/web_main.cpp).
mergeInto(LibraryManager.library, {
    TolvaneSourceSize: function () {
        return tolvaneSource === null ? -1 : tolvaneSource.size;
    },
    TolvaneReadSource: function (offset, pointer, size) {
        return tolvaneReadSource(offset, pointer, size);
    },
    TolvaneOutputStarted: function (name) {
        tolvaneOutputs.set(UTF8ToString(name), []);
        postMessage({kind: 'started', name: UTF8ToString(name)});
    },
    TolvaneOutputChunk: function (name, data, size) {
        tolvaneOutputChunk(UTF8ToString(name), data, size);
    },
    TolvaneRegionalDecimalSymbol: function () {
        const text = new Intl.NumberFormat(undefined, {useGrouping: false}).format(1.5);
        const symbol = text.replace(/[0-9]/g, '');
        return symbol.length === 1 && symbol.charCodeAt(0) < 128 ? symbol.charCodeAt(0) : 46;
    },
    TolvaneShowProgress: function (position, maximum, qsos, text, stopNote) {
        postMessage({kind: 'progress', position: position, maximum: maximum, qsos: qsos, text: UTF8ToString(text),
                     stopNote: UTF8ToString(stopNote)});
    },
    TolvaneRunEnded: function (completion, symbolLine, countsLine, note, stretches, error) {
        tolvaneTimings.runMs = performance.now() - tolvaneTimings.started;
        postMessage({
            kind: 'ended',
            completion: UTF8ToString(completion),
            symbolLine: UTF8ToString(symbolLine),
            countsLine: UTF8ToString(countsLine),
            note: UTF8ToString(note),
            stretches: UTF8ToString(stretches),
            error: UTF8ToString(error),
            outputs: tolvaneFinishedOutputs(),
            memoryBytes: HEAPU8.length,
            timings: tolvaneTimings,
        });
    },
});
