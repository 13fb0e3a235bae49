tessary_add_test(parser_test parser_test.cpp)
