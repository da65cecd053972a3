// The software Vulkan driver leaks a few hundred bytes from a module the
// loader unloads when the instance goes, so leak reports of this program
// cannot be told apart from real ones; the rest of AddressSanitizer stays on.
// (The CTest ENVIRONMENT entry asks the same, but test discovery keeps only
// the first variable of a list.)
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
