#include "storage/record_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace bm {
namespace {

class JsonOut {
 public:
  std::string Take() { return std::move(out_); }

  void Open(char bracket) {
    out_ += bracket;
    ++depth_;
    first_ = true;
  }
  void Close(char bracket) {
    --depth_;
    if (!first_) NewLine();
    out_ += bracket;
    first_ = false;
  }
  /// Starts the next entry of the innermost object ("name": ) or array (name == nullptr).
  void Next(const char* name) {
    if (!first_) out_ += ',';
    first_ = false;
    NewLine();
    if (name) {
      Text(name);
      out_ += ": ";
    }
  }

  void Null() { out_ += "null"; }
  void Bool(bool b) { out_ += b ? "true" : "false"; }
  void Int(long long v) { out_ += std::to_string(v); }
  void Float(float f) {
    if (std::isnan(f)) return Text("NaN");
    if (std::isinf(f)) return Text(f > 0 ? "Infinity" : "-Infinity");
    if (f == 0) {
      out_ += std::signbit(f) ? "-0.0" : "0";
      return;
    }
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    out_.append(buffer, end);
  }
  void String(const NString& s) {
    if (s.is_null()) return Null();
    Text(s.str());
  }
  void Text(std::string_view s) {
    out_ += '"';
    for (std::size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out_ += escape;
      } else if (c < 0x80) {
        out_ += static_cast<char>(c);
      } else {
        std::size_t n = Utf8Length(s, i);
        if (n == 0) {
          out_ += "\\ufffd";  // not UTF-8: shown as the replacement character
          ++i;
          continue;
        }
        out_.append(s.substr(i, n));
        i += n;
        continue;
      }
      ++i;
    }
    out_ += '"';
  }

 private:
  static std::size_t Utf8Length(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    }
    return n;
  }
  void NewLine() {
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }

  std::string out_;
  int depth_ = 0;
  bool first_ = true;
};

void Put(JsonOut& j, const ConstructionSave& r);

void Put(JsonOut& j, const ObjectColor& r) {
  j.Open('{');
  j.Next("r"), j.Float(r.r);
  j.Next("g"), j.Float(r.g);
  j.Next("b"), j.Float(r.b);
  j.Next("a"), j.Float(r.a);
  j.Close('}');
}

void Put(JsonOut& j, const TRS& r) {
  j.Open('{');
  const char* names[] = {"xp", "yp", "zp", "xa", "ya", "za", "wa", "xs", "ys", "zs"};
  const float values[] = {r.xp, r.yp, r.zp, r.xa, r.ya, r.za, r.wa, r.xs, r.ys, r.zs};
  for (int i = 0; i < 10; ++i) j.Next(names[i]), j.Float(values[i]);
  j.Close('}');
}

void Put(JsonOut& j, const ConstructionBlock& r) {
  j.Open('{');
  j.Next("name"), j.String(r.name);
  j.Next("user_id"), j.String(r.user_id);
  j.Next("id"), j.String(r.id);
  j.Next("color");
  r.color ? Put(j, *r.color) : j.Null();
  j.Next("trs");
  r.trs ? Put(j, *r.trs) : j.Null();
  j.Close('}');
}

void Put(JsonOut& j, const CustomButtonTarget& r) {
  j.Open('{');
  j.Next("obj_id"), j.String(r.obj_id);
  j.Next("direction"), j.Int(r.direction);
  j.Close('}');
}

template <class T>
void Put(JsonOut& j, const List<T>& list) {
  j.Open('[');
  for (const auto& item : list) {
    j.Next(nullptr);
    item ? Put(j, *item) : j.Null();
  }
  j.Close(']');
}

void Put(JsonOut& j, const CustomButtonData& r) {
  j.Open('{');
  j.Next("targets"), Put(j, r.targets);
  j.Next("pos_x"), j.Float(r.pos_x);
  j.Next("pos_y"), j.Float(r.pos_y);
  j.Next("ico_index"), j.Int(r.ico_index);
  j.Next("is_swith"), j.Bool(r.is_swith);
  j.Next("is_on"), j.Bool(r.is_on);
  j.Next("keyboard_button"), j.Int(static_cast<std::int32_t>(r.keyboard_button));
  j.Next("is_sensor"), j.Bool(r.is_sensor);
  j.Next("sensor_obj_id"), j.String(r.sensor_obj_id);
  j.Next("is_slider"), j.Bool(r.is_slider);
  j.Next("slider_vertical"), j.Bool(r.slider_vertical);
  j.Close('}');
}

void Put(JsonOut& j, const ConstructionSave& r) {
  j.Open('{');
  j.Next("is_static"), j.Bool(r.is_static);
  j.Next("name"), j.String(r.name);
  j.Next("blocks"), Put(j, r.blocks);
  j.Next("custom_buttons"), Put(j, r.custom_buttons);
  j.Close('}');
}

void Put(JsonOut& j, const WorldCreation& r) {
  j.Open('{');
  j.Next("x_pos"), j.Float(r.x_pos);
  j.Next("y_pos"), j.Float(r.y_pos);
  j.Next("z_pos"), j.Float(r.z_pos);
  j.Next("construction");
  r.construction ? Put(j, *r.construction) : j.Null();
  j.Close('}');
}

void Put(JsonOut& j, const World& r) {
  j.Open('{');
  j.Next("w_creation"), Put(j, r.w_creation);
  j.Close('}');
}

void Put(JsonOut& j, const Vote& r) {
  j.Open('{');
  j.Next("id"), j.String(r.id);
  j.Next("vote"), j.Int(r.vote);
  j.Close('}');
}

void Put(JsonOut& j, const GameDataSave& r) {
  j.Open('{');
  j.Next("user_id"), j.String(r.user_id);
  j.Next("votes"), Put(j, r.votes);
  j.Close('}');
}

template <class T>
std::string Json(const T& root) {
  JsonOut j;
  Put(j, root);
  return j.Take() + "\n";
}

}  // namespace

std::string RecordJson(const ConstructionSave& root) {
  return Json(root);
}
std::string RecordJson(const World& root) {
  return Json(root);
}
std::string RecordJson(const GameDataSave& root) {
  return Json(root);
}
std::string RecordJson(const AnyRecord& root) {
  return std::visit([](const auto& r) { return r ? RecordJson(*r) : std::string("null\n"); }, root);
}

const char* RootClassName(const AnyRecord& root) {
  switch (root.index()) {
    case 0:
      return "ConstructionSave";
    case 1:
      return "World";
    default:
      return "GameDataSave";
  }
}

}  // namespace bm
