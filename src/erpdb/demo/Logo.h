#pragma once
// Company logos: small Windows bitmaps (BMP file images) drawn with QPainter from
// shapes and a built-in pixel font, so that they need no display, no installed font
// and come out the same on every machine.
#include "Model.h"

#include <string>

namespace erpdb::demo {

constexpr int kLogoWidth = 200;
constexpr int kLogoHeight = 60;

// The bytes of the company's logo as a BMP file; empty when the company has none.
std::string companyLogoBmp(const Company &company);

} // namespace erpdb::demo
