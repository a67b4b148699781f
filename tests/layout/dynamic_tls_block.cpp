// A library with a thread-local variable, loaded with dlopen by exit_with_dynamic_tls_block: the C
// library gives each thread that touches the variable a block of its own from malloc, as it does
// for libjpeg's when Qt's image plugin loads it.

thread_local unsigned long vzTouches = 0;

extern "C" __attribute__((visibility("default"))) unsigned long vz_touch_dynamic_tls()
{
    return ++vzTouches;
}
