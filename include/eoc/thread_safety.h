// Thread-safety annotations: under Clang with -Wthread-safety an access to
// a value EOC_GUARDED_BY a capability without holding it is a warning; other
// compilers see nothing.
//
// Every name carries the EOC_ prefix and is defined only where the includer
// has not defined it already, so that an embedder's own annotation macros
// (GUARDED_BY and the like, or these very names) never clash with ours.
#pragma once

#ifndef EOC_THREAD_ANNOTATION
#if defined(__clang__)
#define EOC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define EOC_THREAD_ANNOTATION(x)
#endif
#endif

#ifndef EOC_CAPABILITY
#define EOC_CAPABILITY(x) EOC_THREAD_ANNOTATION(capability(x))
#endif
#ifndef EOC_SCOPED_CAPABILITY
#define EOC_SCOPED_CAPABILITY EOC_THREAD_ANNOTATION(scoped_lockable)
#endif
#ifndef EOC_GUARDED_BY
#define EOC_GUARDED_BY(x) EOC_THREAD_ANNOTATION(guarded_by(x))
#endif
#ifndef EOC_PT_GUARDED_BY
#define EOC_PT_GUARDED_BY(x) EOC_THREAD_ANNOTATION(pt_guarded_by(x))
#endif
#ifndef EOC_REQUIRES
#define EOC_REQUIRES(...) EOC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#endif
#ifndef EOC_ACQUIRE
#define EOC_ACQUIRE(...) EOC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#endif
#ifndef EOC_TRY_ACQUIRE
#define EOC_TRY_ACQUIRE(...) EOC_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#endif
#ifndef EOC_RELEASE
#define EOC_RELEASE(...) EOC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#endif
#ifndef EOC_EXCLUDES
#define EOC_EXCLUDES(...) EOC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#endif
#ifndef EOC_ASSERT_CAPABILITY
#define EOC_ASSERT_CAPABILITY(x) EOC_THREAD_ANNOTATION(assert_capability(x))
#endif
#ifndef EOC_RETURN_CAPABILITY
#define EOC_RETURN_CAPABILITY(x) EOC_THREAD_ANNOTATION(lock_returned(x))
#endif
#ifndef EOC_NO_THREAD_SAFETY_ANALYSIS
#define EOC_NO_THREAD_SAFETY_ANALYSIS EOC_THREAD_ANNOTATION(no_thread_safety_analysis)
#endif
