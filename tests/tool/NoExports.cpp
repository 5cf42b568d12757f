// A loadable module without the Tessmark exports, for the host's error path.
extern "C" __attribute__((visibility("default"))) int NotTheTessmarkModule() {
    return 0;
}
