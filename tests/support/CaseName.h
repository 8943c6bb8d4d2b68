#pragma once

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
