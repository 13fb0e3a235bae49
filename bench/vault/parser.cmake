tessary_add_bench(parse_bench parse_bench.cpp)
