// g++ traces comparisons of floating-point numbers as well, which clang's
// fuzzer runtime has no hooks for: these let such comparisons pass
// untraced, as clang itself would leave them.

extern "C" {
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}
}
