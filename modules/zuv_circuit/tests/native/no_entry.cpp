// A library that loads but exports no native Circuit editor entry point.

extern "C" __attribute__((visibility("default"))) int zuv_circuit_some_other_function() {
    return 7;
}
