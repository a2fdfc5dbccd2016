# The configure options of every developer and CI build (scripts/build,
# tsan, clang-build, fuzz, bench): tests and benchmarks built, warnings as
# errors. A plain configure builds only the system, warnings not fatal.
eoc_dev_options=(-DEOC_BUILD_TESTS=ON -DEOC_BUILD_BENCH=ON -DEOC_WERROR=ON)
