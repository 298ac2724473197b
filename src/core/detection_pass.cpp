/*
 * Keeps one map of shared values per thread, made by the outermost pass and deleted with it;
 * nested passes use it and leave it in place.
 */
#include "core/detection_pass.h"

namespace hub {

namespace {
thread_local std::map<std::string, std::any>* t_values = nullptr;
}

DetectionPass::DetectionPass() {
    if (t_values) return;
    t_values = new std::map<std::string, std::any>();
    outermost_ = true;
}

DetectionPass::~DetectionPass() {
    if (!outermost_) return;
    delete t_values;
    t_values = nullptr;
}

std::map<std::string, std::any>* DetectionPass::values() { return t_values; }

}  // namespace hub
