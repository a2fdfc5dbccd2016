// Thread-safety annotations: under Clang with -Wthread-safety an access to
// a value GUARDED_BY a capability without holding it is a warning; other
// compilers see nothing.
#pragma once

#if defined(__clang__)
#define EOC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define EOC_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) EOC_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY EOC_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) EOC_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) EOC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) EOC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) EOC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) EOC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
