#include "checker/TagTextShape.h"

namespace
{
// Stands for the written link in a shape. A tag text that holds the mark
// itself is kept whole behind two marks: a shape never starts with two, as
// the text around a single mark holds none.
constexpr char kMark = '\x01';
constexpr std::string_view kWhole = "\x01\x01";
} // namespace

CSharedText MakeTagTextShape(std::string_view tagText, std::string_view written)
{
    if (tagText.find(kMark) != std::string_view::npos)
        return CSharedText(std::string(kWhole) + std::string(tagText));
    const size_t at = written.empty() ? std::string_view::npos : tagText.find(written);
    if (at == std::string_view::npos)
        return CSharedText(tagText);
    std::string shape(tagText.substr(0, at));
    shape += kMark;
    shape += tagText.substr(at + written.size());
    return CSharedText(shape);
}

std::string ExpandTagTextShape(std::string_view shape, std::string_view written)
{
    if (shape.starts_with(kWhole))
        return std::string(shape.substr(kWhole.size()));
    const size_t at = shape.find(kMark);
    if (at == std::string_view::npos)
        return std::string(shape);
    std::string text(shape.substr(0, at));
    text += written;
    text += shape.substr(at + 1);
    return text;
}
