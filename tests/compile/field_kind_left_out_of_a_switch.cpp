// Must not compile: a tool that treats the field kinds one by one and leaves one out (CMakeLists.txt
// builds this in the test compile.field_kind_left_out_of_a_switch and expects the compiler to refuse
// the switch that does not name AnimatorEvents).
#include "platform/field_codec.h"

namespace mk {

const char* widgetOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Number: return "drag";
    case FieldKind::Boolean: return "checkbox";
    case FieldKind::String:
    case FieldKind::Sound:
    case FieldKind::Picture: return "text";
    case FieldKind::Colour: return "colour";
    case FieldKind::TextStyle: return "style";
    case FieldKind::Vector: return "three";
    case FieldKind::Object:
    case FieldKind::Component: return "choice of ids";
    case FieldKind::EventHook: return "listeners";
    case FieldKind::Enumeration: return "choice";
    case FieldKind::List: return "list";
    case FieldKind::Record: return "record";
  }
  return "";
}

}  // namespace mk
