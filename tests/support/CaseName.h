#pragma once

#include <ostream>
#include <string>

// Names each case of a parameterised test after the `name` field of its parameter.
struct CaseName
{
    template<class ParamInfo>
    std::string operator()(const ParamInfo &param) const
    {
        return param.param.name;
    }
};

namespace testCases {

// Failure messages name a parameterised case instead of dumping its bytes. A test file takes it
// into the namespace of its cases with `using testCases::PrintTo;`, where gtest finds it.
template<class Case>

requires requires(const Case &c)
{
    c.name;
}

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace testCases
