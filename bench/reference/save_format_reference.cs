// The save format's reference writer and reader, run on a stream file for the benchmarks.
//
// Built as Assembly-CSharp.exe (the library name the streams carry) against UnityEngine.CoreModule.dll
// (key_code.cs). The record classes below are declared with the class names, member names, member
// order and types of the save files, so that BinaryFormatter reads our streams and writes them back
// byte for byte.
//
//   mono Assembly-CSharp.exe <stream file> <repeats> [<rewritten file>]
//
// Reads the stream `repeats` times and writes the record read `repeats` times, after warm-up runs of
// both, then prints one line:
//   reference read_median_ns=... read_best_ns=... write_median_ns=... write_best_ns=... repeats=N
//             bytes=... identical=1|0 first_difference=-1|offset
// `identical` says whether the rewritten stream equals the input; with a third argument the rewritten
// stream is also kept in that file. Exit code 0 when identical, 1 when not, 2 on bad arguments or a
// failed read.

using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using UnityEngine;

[Serializable]
public class ConstructionSave {
  public bool is_static;
  public string name;
  public List<ConstructionBlock> blocks;
  public List<CustomButtonData> custom_buttons;
}

[Serializable]
public class ConstructionBlock {
  public string name;
  public string user_id;
  public string id;
  public ObjectColor color;
  public TRS trs;
}

[Serializable]
public class ObjectColor {
  public float r, g, b, a;
}

[Serializable]
public class TRS {
  public float xp, yp, zp, xa, ya, za, wa, xs, ys, zs;
}

[Serializable]
public class CustomButtonData {
  public List<CustomButtonTarget> targets;
  public float pos_x, pos_y;
  public int ico_index;
  public bool is_swith, is_on;
  public KeyCode keyboard_button;
  public bool is_sensor;
  public string sensor_obj_id;
  public bool is_slider, slider_vertical;
}

[Serializable]
public class CustomButtonTarget {
  public string obj_id;
  public int direction;
  [NonSerialized] public object obj;  // the block in the scene: never in the stream
}

[Serializable]
public class World {
  public List<WorldCreation> w_creation;
}

[Serializable]
public class WorldCreation {
  public float x_pos, y_pos, z_pos;
  public ConstructionSave construction;
}

[Serializable]
public class GameDataSave {
  public string user_id;
  public List<Vote> votes;
}

[Serializable]
public class Vote {
  public string id;
  public int vote;
}

public static class SaveFormatReference {
  const int WarmUpRuns = 5;

  static object Read(byte[] bytes) {
    using (var stream = new MemoryStream(bytes, false)) return new BinaryFormatter().Deserialize(stream);
  }

  static byte[] Write(object record) {
    using (var stream = new MemoryStream()) {
      new BinaryFormatter().Serialize(stream, record);
      return stream.ToArray();
    }
  }

  static long Nanoseconds(long ticks) { return (long)(ticks * (1e9 / Stopwatch.Frequency)); }

  static long Median(long[] samples) {
    var sorted = (long[])samples.Clone();
    Array.Sort(sorted);
    int n = sorted.Length;
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

  static long Best(long[] samples) {
    long best = long.MaxValue;
    foreach (long s in samples) best = Math.Min(best, s);
    return best;
  }

  static int FirstDifference(byte[] a, byte[] b) {
    int n = Math.Min(a.Length, b.Length);
    for (int i = 0; i < n; ++i)
      if (a[i] != b[i]) return i;
    return a.Length == b.Length ? -1 : n;
  }

  public static int Main(string[] args) {
    int repeats;
    if (args.Length < 2 || args.Length > 3 || !int.TryParse(args[1], out repeats) || repeats < 1) {
      Console.Error.WriteLine("usage: save_format_reference <stream file> <repeats> [<rewritten file>]");
      return 2;
    }
    byte[] input;
    object record;
    try {
      input = File.ReadAllBytes(args[0]);
      record = Read(input);
    } catch (Exception e) {
      Console.Error.WriteLine("cannot read " + args[0] + ": " + e.Message);
      return 2;
    }

    for (int i = 0; i < WarmUpRuns; ++i) Write(Read(input));
    var read_ns = new long[repeats];
    var timer = new Stopwatch();
    for (int i = 0; i < repeats; ++i) {
      timer.Restart();
      object read = Read(input);
      timer.Stop();
      read_ns[i] = Nanoseconds(timer.ElapsedTicks);
      GC.KeepAlive(read);
    }
    var write_ns = new long[repeats];
    byte[] rewritten = null;
    for (int i = 0; i < repeats; ++i) {
      timer.Restart();
      rewritten = Write(record);
      timer.Stop();
      write_ns[i] = Nanoseconds(timer.ElapsedTicks);
    }

    if (args.Length == 3) File.WriteAllBytes(args[2], rewritten);
    int first_difference = FirstDifference(input, rewritten);
    Console.WriteLine("reference read_median_ns={0} read_best_ns={1} write_median_ns={2} write_best_ns={3} " +
                          "repeats={4} bytes={5} identical={6} first_difference={7}",
                      Median(read_ns), Best(read_ns), Median(write_ns), Best(write_ns), repeats,
                      rewritten.Length, first_difference < 0 ? 1 : 0, first_difference);
    return first_difference < 0 ? 0 : 1;
  }
}
