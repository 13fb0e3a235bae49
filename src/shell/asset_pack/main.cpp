// asset-pack FOLDER OUTPUT FUNCTION: writes the C++ source of the asset table of FOLDER to
// OUTPUT (left untouched when its content would not change), defining FUNCTION.
#include <fstream>
#include <iostream>
#include <iterator>

#include "shell/asset_pack/pack.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: asset-pack FOLDER OUTPUT FUNCTION\n";
    return 2;
  }
  auto table = tessary::shell::asset_pack::pack_directory(argv[1]);
  if (!table) {
    std::cerr << "asset-pack: " << table.error() << '\n';
    return 1;
  }
  const std::string source = tessary::shell::asset_pack::generate_source(*table, argv[3]);
  {
    std::ifstream existing(argv[2], std::ios::binary);
    if (existing) {
      std::string old((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
      if (old == source)
        return 0;
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << source;
  out.close();
  if (!out) {
    std::cerr << "asset-pack: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
