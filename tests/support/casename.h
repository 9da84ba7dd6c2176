// Names of the cases of a parametrised test: the name generator given to
// INSTANTIATE_TEST_SUITE_P turns a case's own description into the part of
// the test name after the slash, which may hold only letters, digits and
// underscores.
#pragma once

#include <cctype>
#include <string>

// The description with every other character made an underscore.
inline std::string caseName(const std::string& description) {
    std::string name = description;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}
