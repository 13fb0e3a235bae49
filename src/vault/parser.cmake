# The markdown parser and its YAML reader.
target_sources(tessary_lib PRIVATE parser.cpp parser_yaml.cpp)
