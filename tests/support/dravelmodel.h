// A plain model of dravel for the fuzz target and the hostile-input tests: the whole image is
// built in memory by the rules of the converter, so the streaming program can be compared with
// it byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dravelmodel {

struct result {
  int status = 0;
  std::string console;  // banner included
  std::string image;    // the output file's contents
};

// One record with a correct count and checksum, without a line end: type 1 (S1, two address
// bytes) or 2 (S2, three).
std::string srecord(int type, uint32_t a, const std::vector<uint8_t> &data);

// The result of converting the S-record text input, the files opening without fault.
result convert(const std::string &input);

}  // namespace dravelmodel
