// Outside JSON as a careless or hostile server may answer it: a good record with one
// value, at any depth, swapped for a value of another kind. A parser of outside JSON
// must answer every such record or refuse it with the hub's own error.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/json.h"

namespace hub::test {

struct WrongKindRecord {
    std::string where;  // the JSON pointer of the swapped value, and what it became
    Json record;
};

inline std::vector<WrongKindRecord> with_wrong_kinds(const Json& good) {
    const Json kinds[] = {nullptr, true, 10, -1, 1.5, "text", "", Json::array(), Json::array({1, "a"}),
                          Json::object(), Json{{"a", 1}}};
    std::vector<std::string> pointers{""};
    // `at` by value: it is read after pushes that move the vector's strings.
    const std::function<void(const Json&, std::string)> walk = [&](const Json& node, std::string at) {
        if (node.is_object())
            for (const auto& [key, value] : node.items()) {
                pointers.push_back(at + "/" + key);
                walk(value, pointers.back());
            }
        else if (node.is_array())
            for (std::size_t i = 0; i < node.size(); ++i) {
                pointers.push_back(at + "/" + std::to_string(i));
                walk(node[i], pointers.back());
            }
    };
    walk(good, "");
    std::vector<WrongKindRecord> out;
    for (const std::string& pointer : pointers) {
        const Json::json_pointer p(pointer);
        for (const Json& kind : kinds) {
            if (kind.type() == good[p].type()) continue;
            Json record = good;
            record[p] = kind;
            out.push_back({(pointer.empty() ? "/" : pointer) + " = " + kind.dump(), std::move(record)});
        }
    }
    return out;
}

// Runs `read` on every wrong-kind copy of `good`; an answer or a HubError passes, any other
// exception fails with the place that caused it.
inline void expect_answer_or_hub_error(const Json& good, const std::function<void(const Json&)>& read) {
    for (const WrongKindRecord& c : with_wrong_kinds(good)) {
        try {
            read(c.record);
        } catch (const HubError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.where << ": not the hub's own error: " << e.what();
        }
    }
}

}  // namespace hub::test
