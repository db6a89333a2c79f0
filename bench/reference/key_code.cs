// The key-code enumeration as the save files name it: "UnityEngine.KeyCode" in the library
// "UnityEngine.CoreModule". Built on its own into UnityEngine.CoreModule.dll so that the streams'
// second library resolves. The stream carries only the number (`value__`), so no key needs a name here.
namespace UnityEngine {
public enum KeyCode { None = 0 }
}
