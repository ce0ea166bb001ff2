// A library registered as a server that exports none of the entry points.
extern "C" __attribute__((visibility("default"))) int NoEntryServerMarker()
{
    return 1;
}
