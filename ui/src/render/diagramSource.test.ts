import { describe, expect, it } from "vitest";
import { diagramSource, withoutActorMenus, withoutMarkup } from "./diagramSource";

describe("withoutMarkup", () => {
  it.each([
    [
      "writes a tag with a handler as text",
      `A["<img src=x onerror=alert('mm')>"] --> B`,
      `A["#lt;img src=x onerror=alert('mm')>"] --> B`,
    ],
    [
      "writes script, frames and closing tags as text",
      'B["<script>x()</script><iframe src=y>"]',
      'B["#lt;script>x()#lt;/script>#lt;iframe src=y>"]',
    ],
    [
      "keeps bare formatting tags, in any case",
      'A["<b>bold</b><BR/>line<br />two<i>it</i>"]',
      'A["<b>bold</b><BR/>line<br />two<i>it</i>"]',
    ],
    [
      "a formatting tag with an attribute is text",
      'A["<b onclick=x()>b</b>"]',
      'A["#lt;b onclick=x()>b</b>"]',
    ],
    [
      "a tag hidden inside another is caught too",
      'A["<img alt="<img src=x onerror=y()>">"]',
      'A["#lt;img alt="#lt;img src=x onerror=y()>">"]',
    ],
    ["comments and declarations are text", 'A["<!-- c --><?x?>"]', 'A["#lt;!-- c -->#lt;?x?>"]'],
    [
      "arrows, comparisons and annotations stay",
      "A <--> B\nC <-.-> D\nclass K\n<<interface>> K\nK <|-- L\nE[x < 3]",
      "A <--> B\nC <-.-> D\nclass K\n<<interface>> K\nK <|-- L\nE[x < 3]",
    ],
    ["a lone < at the end", "A --> B<", "A --> B<"],
  ])("%s", (_, source, expected) => {
    expect(withoutMarkup(source)).toBe(expected);
  });
});

describe("withoutActorMenus", () => {
  it.each([
    [
      "drops menu statements of sequence diagrams, keeping the line breaks",
      "sequenceDiagram\n  A->>B: hi\n  link A: Evil @ javascript:x\n  LINKS A: {}\n  details A: id\nA->>B: end",
      "sequenceDiagram\n  A->>B: hi\n\n\n\nA->>B: end",
    ],
    [
      "reads statements ended by a semicolon",
      "sequenceDiagram; A->>B: hi; link A: X @ javascript:y; A->>B: ok",
      "sequenceDiagram; A->>B: hi;; A->>B: ok",
    ],
    [
      "keeps words that only begin with a keyword, and messages naming it",
      "sequenceDiagram\n  linker->>B: link A: x\n  detailsA->>B: y",
      "sequenceDiagram\n  linker->>B: link A: x\n  detailsA->>B: y",
    ],
    ["leaves other diagrams alone", "graph TD\n  link --> B", "graph TD\n  link --> B"],
  ])("%s", (_, source, expected) => {
    expect(withoutActorMenus(source)).toBe(expected);
  });
});

describe("diagramSource", () => {
  it("drops actor menus and writes markup as text", () => {
    expect(
      diagramSource("sequenceDiagram\n  link A: X @ javascript:y\n  A->>B: <img onerror=z()>"),
    ).toBe("sequenceDiagram\n\n  A->>B: #lt;img onerror=z()>");
  });
});
