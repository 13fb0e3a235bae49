/**
 * The frontmatter model: finding a note's block, reading it (typed properties, tags, plain
 * fields) and editing it. The renderer, the editors and the side panels all read the note's
 * frontmatter through this one module, so they agree on where the block is and what it holds.
 */
export {
  findFrontmatterBlock,
  findFrontmatterLines,
  frontmatterLines,
  noteBody,
  splitFrontmatter,
  type FrontmatterBlock,
  type FrontmatterLines,
  type FrontmatterSplit,
  type LineSource,
  type NoteBody,
} from "./block";
export { frontmatterFields, frontmatterTags } from "./fields";
export {
  addProperty,
  addPropertyLine,
  buildFrontmatter,
  createFrontmatter,
  initialValue,
  parseFrontmatterProperties,
  propertyKeyError,
  removeProperty,
  renameProperty,
  setPropertyValue,
  type EditResult,
  type ParsedFrontmatter,
  type Property,
  type PropertyValue,
} from "./properties";
export { formatYamlValue, inferPropertyValue } from "./yaml";
