// One detection pass: a scope in which the stores' shared files (Steam's library list,
// the Epic launcher's manifests) are read once and handed to every game's detector.
//
// Outside a pass every detector reads for itself, as before; a pass only removes the
// repeated reads. Passes belong to the thread that opened them, and a pass opened inside
// another joins it.
#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace hub {

class DetectionPass {
public:
    DetectionPass();
    ~DetectionPass();
    DetectionPass(const DetectionPass&) = delete;
    DetectionPass& operator=(const DetectionPass&) = delete;

    // The values of the thread's open pass; nullptr without one.
    static std::map<std::string, std::any>* values();

private:
    bool outermost_ = false;
};

// Within a pass, what `make` answers for `name`, made at the first call and shared by the
// rest; outside a pass, made afresh at every call.
template <class T>
std::shared_ptr<const T> detection_pass_value(const std::string& name, const std::function<T()>& make) {
    std::map<std::string, std::any>* values = DetectionPass::values();
    if (!values) return std::make_shared<const T>(make());
    const auto it = values->find(name);
    if (it != values->end()) return std::any_cast<std::shared_ptr<const T>>(it->second);
    auto made = std::make_shared<const T>(make());
    (*values)[name] = made;
    return made;
}

}  // namespace hub
