// Must not compile: a field type that says nothing of the objects its values name. Every column of
// the codec table is given when an entry is made (CMakeLists.txt builds this in the test
// compile.field_type_leaves_a_column_out and expects the compiler to refuse it).
#include "platform/field_codec.h"

#include <nlohmann/json.hpp>

namespace mk {

const FieldType forgetful{"forgetful", FieldKind::String, nullptr,
                          nullptr,     nullptr,           [](const FieldInfo&) { return nlohmann::json(""); }};

}  // namespace mk
