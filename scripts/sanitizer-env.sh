# The sanitizers' options for the sanitizer build (scripts/test.sh --sanitize): the first report
# of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer ends the process with a
# failure, whole stack shown. Sourced; also usable by hand before running a test binary of
# build-sanitize.
# intercept_tls_get_addr=0: the runtime's record of dynamic TLS blocks (those of libraries loaded
# later, such as libjpeg through Qt's image plugin) guesses each block's extent from C library
# versions before 2.25. With Debian 12's C library a block allocated 16 bytes past a page boundary
# is read as having a header there: the leak check at the exit then scans a range from
# AddressSanitizer's own chunk header and its tracer thread crashes ("Tracer caught signal 11").
# Without the record nothing is scanned less: with this C library the guess never yields a range
# (see docs/decisions/tests-and-build.md).
# shellcheck shell=bash
_vz_sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=23:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:strict_string_checks=1:intercept_tls_get_addr=0:print_summary=1:suppressions=$_vz_sanitizer_dir/asan-suppressions.txt"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1:exitcode=24:suppressions=$_vz_sanitizer_dir/ubsan-suppressions.txt"
export LSAN_OPTIONS="exitcode=25:suppressions=$_vz_sanitizer_dir/lsan-suppressions.txt:print_suppressions=0"
unset _vz_sanitizer_dir
