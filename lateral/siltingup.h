#pragma once
// Silting-up of the soil surface. Only the switched-off module is built so
// far; a section that switches it on is refused.
#include <ostream>
#include <string>

#include "framework/model_context.h"
#include "framework/statistics_registry.h"
#include "framework/teilmodellklasse.h"

class siltingupclass : public teilmodellklasse {
public:
    siltingupclass(int& status, std::ostream& os, statistics_registry* registry, int capacity,
                   const std::string& name, const model_context& ctx);

    void Release() override;

private:
    statistics_registry* registry_ = nullptr;
    int capacity_ = 0;
};
