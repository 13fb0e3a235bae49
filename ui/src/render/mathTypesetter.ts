// The TeX typesetter and its style sheet: a script chunk of its own, loaded by enhanceRendered
// the first time a rendered note holds math.
import katex from "katex";
import "katex/dist/katex.min.css";

export const renderMath = katex.renderToString;
