// Writes object graphs with the runtime's binary formatter and lists what it stored, so the
// viewer's reader of that format can be checked against a real writer. See README.md.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace PaintDotNet
{
    [Serializable]
    public class Document
    {
        public int width;
        public int height;
        public LayerList layers;
        public string userMetaData;
    }

    // The layer list of the paint program derives from ArrayList, so its items arrive under the
    // base class's private names.
    [Serializable]
    public class LayerList : ArrayList
    {
        private Document parent;

        public LayerList(Document parent) { this.parent = parent; }
    }

    [Serializable]
    public abstract class Layer
    {
        [Serializable]
        public class LayerProperties
        {
            public string name;
            public bool visible;
            public bool isBackground;
            public int opacity;
        }

        // Private, so that the formatter names it after its class beside the derived class's own field.
        private LayerProperties properties;
        public int width;
        public int height;

        // Properties whose visibility is a text, as no version of the paint program writes it: a
        // reader must take only "True" as visible.
        [Serializable]
        public class TextVisibilityProperties : LayerProperties
        {
            public new string visible;
        }

        protected Layer(string name, bool visible, int opacity, int width, int height)
        {
            properties = new LayerProperties { name = name, visible = visible, isBackground = false, opacity = opacity };
            this.width = width;
            this.height = height;
        }

        protected Layer(string name, string visibleText, int opacity, int width, int height)
        {
            properties = new TextVisibilityProperties { name = name, visible = visibleText, isBackground = false, opacity = opacity };
            this.width = width;
            this.height = height;
        }
    }

    [Serializable]
    public class MemoryBlock
    {
        public long length64;
        public bool hasParent;
    }

    [Serializable]
    public class Surface
    {
        public int width;
        public int height;
        public long stride;
        public MemoryBlock scan0;
    }

    [Serializable]
    public abstract class UserBlendOp
    {
    }

    public static class UserBlendOps
    {
        [Serializable]
        public class NormalBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class MultiplyBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class AdditiveBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class ColorBurnBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class ColorDodgeBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class ReflectBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class GlowBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class OverlayBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class DifferenceBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class NegationBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class LightenBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class DarkenBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class ScreenBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class XorBlendOp : UserBlendOp
        {
        }

        [Serializable]
        public class SparkleBlendOp : UserBlendOp
        {
        }

        // The mode names the documents use; Sparkle is none the paint program knows.
        public static UserBlendOp Named(string mode)
        {
            return (UserBlendOp)Activator.CreateInstance(typeof(UserBlendOps).GetNestedType(mode + "BlendOp"));
        }
    }

    [Serializable]
    public class BitmapLayer : Layer
    {
        [Serializable]
        public class BitmapLayerProperties
        {
            public UserBlendOp blendOp;
        }

        private BitmapLayerProperties properties;
        private Surface surface;

        public BitmapLayer(string name, bool visible, int opacity, int width, int height, UserBlendOp blendOp)
            : this(name, visible, opacity, width, height, blendOp, (long)width * height * 4)
        {
        }

        // A layer whose pixel data holds `length64` bytes, whether or not that fits its size.
        public BitmapLayer(string name, bool visible, int opacity, int width, int height, UserBlendOp blendOp,
                           long length64)
            : base(name, visible, opacity, width, height)
        {
            Fill(width, height, blendOp, length64);
        }

        public BitmapLayer(string name, string visibleText, int opacity, int width, int height, UserBlendOp blendOp,
                           long length64)
            : base(name, visibleText, opacity, width, height)
        {
            Fill(width, height, blendOp, length64);
        }

        void Fill(int width, int height, UserBlendOp blendOp, long length64)
        {
            properties = new BitmapLayerProperties { blendOp = blendOp };
            surface = new Surface {
                width = width, height = height, stride = width * 4,
                scan0 = new MemoryBlock { length64 = length64, hasParent = false }
            };
        }
    }
}

namespace OracleGraph
{
    [Serializable]
    public class Primitives
    {
        public bool yes;
        public bool no;
        public byte unsigned8;
        public sbyte signed8;
        public short signed16;
        public ushort unsigned16;
        public int signed32;
        public uint unsigned32;
        public long signed64;
        public ulong unsigned64;
        public float single;
        public double real;
        public char letter;
        public char euro;
        public decimal price;
        public DateTime localTime;
        public DateTime utcTime;
        public string text;
    }

    [Serializable]
    public class Node
    {
        public string label;
        public Node peer;
    }

    [Serializable]
    public class Everything
    {
        public Primitives first;
        public Primitives second;
        public string greeting;
        public string sameGreeting;
        public object boxedInt;
        public object boxedDouble;
        public object boxedBool;
        public object nothing;
        public string noText;
        public ArrayList list;
        public int[] ints;
        public double[] doubles;
        public long[] longs;
        public byte[] bytes;
        public bool[] flags;
        public char[] chars;
        public decimal[] prices;
        public DateTime[] times;
        public object[] sparse;
        public string[] words;
        public int[,] grid;
        public int[][] jagged;
        public Node left;
        public Node right;
    }

    [Serializable]
    public class WithTimeSpan
    {
        public int before;
        public TimeSpan span;
    }
}

namespace Oracle
{
    using OracleGraph;
    using PaintDotNet;

    // One line per stored value: kind, look-up path from the root object, value in invariant form.
    class Listing
    {
        readonly StringBuilder text = new StringBuilder();

        public void Root(string className) { Line("Root", "", className); }
        public void Line(string kind, string path, string value) { text.Append(kind + "\t" + path + "\t" + value + "\n"); }
        public void Value(string path, object value)
        {
            if (value == null) { Line("Null", path, ""); return; }
            Line(KindOf(value), path, Invariant(value));
        }
        public void Members(Type type)
        {
            var names = FormatterServices.GetSerializableMembers(type).Select(m => m.Name);
            Line("Members", type.FullName, string.Join(",", names));
        }
        public void Save(string path) { File.WriteAllText(path, text.ToString(), new UTF8Encoding(false)); }

        static string KindOf(object value)
        {
            return value.GetType().Name;
        }

        public static string Invariant(object value)
        {
            var c = CultureInfo.InvariantCulture;
            if (value is float) return ((float)value).ToString("R", c);
            if (value is double) return ((double)value).ToString("R", c);
            // The formatter stores the ticks with the kind in the two top bits, listed so; the calendar form
            // follows so that a reader of this listing need not repeat the tick arithmetic.
            if (value is DateTime) {
                var t = (DateTime)value;
                ulong stored = (ulong)t.Ticks | ((ulong)t.Kind << 62);
                return stored.ToString(c) + "\t" + t.ToString("yyyy-MM-dd HH:mm:ss.fff", c);
            }
            if (value is IFormattable) return ((IFormattable)value).ToString(null, c);
            return value.ToString();
        }
    }

    static class Program
    {
        static void Serialize(string path, object graph)
        {
            using (var file = File.Create(path))
                new BinaryFormatter().Serialize(file, graph);
        }

        static Document PaintDocument()
        {
            var document = new Document { width = 64, height = 48, userMetaData = null };
            document.layers = new LayerList(document);
            document.layers.Add(new BitmapLayer("Background", true, 255, 64, 48, new UserBlendOps.NormalBlendOp()));
            document.layers.Add(new BitmapLayer("Shadow", false, 128, 64, 48, new UserBlendOps.MultiplyBlendOp()));
            return document;
        }

        static void ListPaintDocument(Listing listing)
        {
            listing.Root("PaintDotNet.Document");
            listing.Members(typeof(Document));
            listing.Members(typeof(LayerList));
            listing.Members(typeof(BitmapLayer));
            listing.Value("width", 64);
            listing.Value("height", 48);
            listing.Value("userMetaData", null);
            listing.Value("layers\\_size", 2);
            string[] names = { "Background", "Shadow" };
            bool[] visible = { true, false };
            int[] opacity = { 255, 128 };
            string[] blend = { "PaintDotNet.UserBlendOps+NormalBlendOp", "PaintDotNet.UserBlendOps+MultiplyBlendOp" };
            for (int i = 0; i < 2; i++) {
                string layer = "layers\\_items\\[" + i + "]";
                listing.Line("Class", layer, "PaintDotNet.BitmapLayer");
                listing.Value(layer + "\\Layer+properties\\name", names[i]);
                listing.Value(layer + "\\Layer+properties\\visible", visible[i]);
                listing.Value(layer + "\\Layer+properties\\isBackground", false);
                listing.Value(layer + "\\Layer+properties\\opacity", opacity[i]);
                listing.Value(layer + "\\width", 64);
                listing.Value(layer + "\\height", 48);
                listing.Line("Class", layer + "\\properties\\blendOp", blend[i]);
                listing.Value(layer + "\\surface\\stride", 256L);
                listing.Value(layer + "\\surface\\scan0\\length64", 64L * 48 * 4);
                listing.Value(layer + "\\surface\\scan0\\hasParent", false);
            }
            listing.Line("Class", "layers\\parent", "PaintDotNet.Document");
        }

        static Primitives FirstPrimitives()
        {
            return new Primitives {
                yes = true, no = false, unsigned8 = 200, signed8 = -100, signed16 = -30000, unsigned16 = 60000,
                signed32 = -2000000000, unsigned32 = 4000000000, signed64 = -9000000000000000000,
                unsigned64 = 18000000000000000000, single = 0.1f, real = 1.0 / 3.0, letter = 'A', euro = '\u20AC',
                price = 1234.5678m, localTime = new DateTime(2017, 3, 4, 5, 6, 7, 890, DateTimeKind.Unspecified),
                utcTime = new DateTime(2000, 2, 29, 23, 59, 59, 999, DateTimeKind.Utc), text = "Gr\u00FC\u00DFe"
            };
        }

        static Primitives SecondPrimitives()
        {
            return new Primitives {
                yes = true, no = false, unsigned8 = 0, signed8 = 127, signed16 = 32767, unsigned16 = 0,
                signed32 = int.MinValue, unsigned32 = 0, signed64 = long.MaxValue, unsigned64 = 0,
                single = float.MaxValue, real = -1e-300, letter = '\u00E9', euro = 'z', price = -0.5m,
                localTime = new DateTime(1899, 12, 30), utcTime = new DateTime(1, 1, 1, 0, 0, 0, DateTimeKind.Utc),
                text = ""
            };
        }

        static void ListPrimitives(Listing listing, string prefix, Primitives p)
        {
            foreach (var field in typeof(Primitives).GetFields())
                listing.Value(prefix + field.Name, field.GetValue(p));
        }

        static Everything EveryRecord()
        {
            var greeting = "hello";
            var sparse = new object[1 + 3 + 1 + 300 + 1];
            sparse[0] = 7;
            sparse[4] = "four";
            sparse[305] = 2.5;
            var left = new Node { label = "left" };
            var right = new Node { label = "right", peer = left };
            left.peer = right;
            return new Everything {
                first = FirstPrimitives(), second = SecondPrimitives(), greeting = greeting, sameGreeting = greeting,
                boxedInt = 42, boxedDouble = 2.5, boxedBool = true, nothing = null, noText = null,
                list = new ArrayList { "x", 7 }, ints = new[] { 1, -2, 3 }, doubles = new[] { 0.25, -1e100 },
                longs = new[] { long.MinValue, 5L }, bytes = new byte[] { 0, 255, 16 }, flags = new[] { true, false },
                chars = new[] { 'a', '\u00E9', '\u20AC' }, prices = new[] { 0.1m, 100m },
                times = new[] { new DateTime(2020, 1, 2, 3, 4, 5, 6) }, sparse = sparse,
                words = new[] { "alpha", null, "alpha", "beta" }, grid = new int[2, 3] { { 1, 2, 3 }, { 4, 5, 6 } },
                jagged = new[] { new[] { 1, 2 }, new[] { 3 } }, left = left, right = right
            };
        }

        static void ListArray(Listing listing, string path, Array items)
        {
            for (int i = 0; i < items.Length; i++)
                listing.Value(path + "\\[" + i + "]", items.GetValue(i));
        }

        static void ListEveryRecord(Listing listing, Everything e)
        {
            listing.Root("OracleGraph.Everything");
            ListPrimitives(listing, "first\\", e.first);
            ListPrimitives(listing, "second\\", e.second);
            listing.Value("greeting", e.greeting);
            listing.Value("sameGreeting", e.sameGreeting);
            listing.Value("boxedInt", e.boxedInt);
            listing.Value("boxedDouble", e.boxedDouble);
            listing.Value("boxedBool", e.boxedBool);
            listing.Value("nothing", e.nothing);
            listing.Value("noText", e.noText);
            listing.Members(typeof(ArrayList));
            listing.Value("list\\_size", e.list.Count);
            listing.Value("list\\_items\\[0]", e.list[0]);
            listing.Value("list\\_items\\[1]", e.list[1]);
            ListArray(listing, "ints", e.ints);
            ListArray(listing, "doubles", e.doubles);
            ListArray(listing, "longs", e.longs);
            ListArray(listing, "bytes", e.bytes);
            ListArray(listing, "flags", e.flags);
            ListArray(listing, "chars", e.chars);
            ListArray(listing, "prices", e.prices);
            ListArray(listing, "times", e.times);
            ListArray(listing, "sparse", e.sparse);
            ListArray(listing, "words", e.words);
            // A rectangular array is stored with its last index varying fastest; listed in stored order.
            int flat = 0;
            foreach (var item in e.grid)
                listing.Line("Flat", "grid", flat++ + "\t" + Listing.Invariant(item));
            ListArray(listing, "jagged\\[0]", e.jagged[0]);
            ListArray(listing, "jagged\\[1]", e.jagged[1]);
            listing.Value("left\\label", e.left.label);
            listing.Value("left\\peer\\label", e.left.peer.label);
            listing.Value("left\\peer\\peer\\label", e.left.peer.peer.label);
        }

        static void Main(string[] args)
        {
            string folder = args.Length > 0 ? args[0] : ".";

            var document = PaintDocument();
            Serialize(Path.Combine(folder, "paintdotnet.bin"), document);
            var paintListing = new Listing();
            ListPaintDocument(paintListing);
            paintListing.Save(Path.Combine(folder, "paintdotnet.txt"));

            var everything = EveryRecord();
            Serialize(Path.Combine(folder, "records.bin"), everything);
            var recordListing = new Listing();
            ListEveryRecord(recordListing, everything);
            recordListing.Save(Path.Combine(folder, "records.txt"));

            Serialize(Path.Combine(folder, "timespan.bin"), new WithTimeSpan { before = 1, span = TimeSpan.FromSeconds(90) });

            foreach (var graph in PaintGraphs())
                Serialize(Path.Combine(folder, "pdn-" + graph.Key + ".bin"), graph.Value);
        }

        static Document PaintGraph(int width, int height, params object[] layers)
        {
            var document = new Document { width = width, height = height };
            document.layers = new LayerList(document);
            foreach (var layer in layers)
                document.layers.Add(layer);
            return document;
        }

        static BitmapLayer Layer(string name, bool visible, int opacity, string mode, int width, int height, long length64)
        {
            return new BitmapLayer(name, visible, opacity, width, height, UserBlendOps.Named(mode), length64);
        }

        // The list's count as stored, whatever its items hold.
        static Document WithLayerCount(Document document, int count)
        {
            typeof(ArrayList).GetField("_size", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(document.layers, count);
            return document;
        }

        // The object graphs of the Paint.NET reader's tests, which add the file header and the layers' pixels.
        static Dictionary<string, Document> PaintGraphs()
        {
            var graphs = new Dictionary<string, Document>();
            string[] modes = { "Normal", "Multiply", "Additive", "ColorBurn", "ColorDodge", "Reflect", "Glow",
                               "Overlay", "Difference", "Negation", "Lighten", "Darken", "Screen", "Xor" };
            // Both layers carry the mode: the bottom one must draw normally all the same.
            foreach (string mode in modes)
                graphs["blend-" + mode] = PaintGraph(16, 12, Layer("Bottom", true, 255, mode, 16, 12, 768),
                                                     Layer("Top", true, mode == "Additive" ? 255 : 200, mode, 16, 12, 768));
            graphs["small"] = PaintGraph(5, 2, Layer("Background", true, 255, "Normal", 5, 2, 40));
            graphs["ten-bytes"] = PaintGraph(5, 2, Layer("Odd", true, 255, "Normal", 5, 2, 10));
            graphs["no-width"] = PaintGraph(0, 5, Layer("Empty", true, 255, "Normal", 0, 5, 0));
            graphs["properties"] = PaintGraph(2, 2,
                Layer("Background", true, 255, "Multiply", 2, 2, 16),
                Layer("Hidden", false, 255, "Normal", 2, 2, 12),
                Layer("Clear", true, 0, "Normal", 2, 2, 12),
                new BitmapLayer("Lower case", "true", 255, 2, 2, UserBlendOps.Named("Normal"), 12),
                Layer("Faint", true, 300, "Difference", 2, 2, 16),
                Layer("Sparkle", true, 255, "Sparkle", 2, 2, 16),
                null);
            graphs["wrong-size"] = PaintGraph(2, 2, Layer("Background", true, 255, "Normal", 2, 2, 16),
                                              Layer("Misfit", true, 255, "Normal", 2, 2, 12));
            graphs["string-layer"] = PaintGraph(2, 2, "not a layer");
            graphs["count-past-items"] = WithLayerCount(PaintGraph(2, 2, Layer("Only", true, 255, "Normal", 2, 2, 16)), 5);
            graphs["count-huge"] = WithLayerCount(PaintGraph(2, 2, Layer("Only", true, 255, "Normal", 2, 2, 16)), int.MaxValue);
            graphs["size-2p62"] = PaintGraph(1, 1, Layer("Vast", true, 255, "Normal", 1, 1, 1L << 62));
            graphs["size-2p32"] = PaintGraph(1, 1, Layer("Large", true, 255, "Normal", 1, 1, 1L << 32));
            graphs["huge-picture"] = PaintGraph(65536, 32768, Layer("Nothing", false, 255, "Normal", 65536, 32768, 0));
            graphs["poster"] = PaintGraph(120, 80, Layer("Red", true, 255, "Normal", 120, 80, 38400),
                                          Layer("Green", false, 255, "Normal", 120, 80, 38400));
            graphs["bench"] = PaintGraph(4000, 3000, Enumerable.Range(0, 8).Select(
                i => (object)Layer("Layer " + i, true, 255, i == 0 ? "Normal" : "Multiply", 4000, 3000, 48000000L)).ToArray());
            return graphs;
        }
    }
}
