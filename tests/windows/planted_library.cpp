// A library that stands for one planted beside a downloaded program: the
// library search test loads it by its bare name from the test's own folder.
extern "C" __declspec(dllexport) int TolvanePlantedLibrary() { return 1; }
