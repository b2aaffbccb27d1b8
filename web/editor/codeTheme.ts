// Syntax colours of code blocks, drawn by the page's style sheet in each theme. The kit's own
// theme is a dark one in both themes, whose light token colours all but vanished on the light
// code background. Tokens get stable class names here, grouped as that theme groups its tags, so
// the colours keep its character while each theme picks shades that read on its own background.
import { syntaxHighlighting } from "@codemirror/language";
import { tagHighlighter, tags as t } from "@lezer/highlight";

export const codeHighlighting = syntaxHighlighting(
  tagHighlighter([
    { tag: t.keyword, class: "tok-keyword" },
    { tag: [t.name, t.deleted, t.character, t.propertyName, t.macroName], class: "tok-name" },
    { tag: [t.function(t.variableName), t.labelName], class: "tok-function" },
    { tag: [t.color, t.constant(t.name), t.standard(t.name), t.atom, t.bool, t.special(t.variableName)], class: "tok-constant" },
    { tag: [t.definition(t.name), t.separator], class: "tok-plain" },
    {
      tag: [t.typeName, t.className, t.number, t.changed, t.annotation, t.modifier, t.self, t.namespace],
      class: "tok-type",
    },
    { tag: [t.operator, t.operatorKeyword, t.url, t.escape, t.regexp, t.special(t.string)], class: "tok-operator" },
    { tag: [t.meta, t.comment], class: "tok-comment" },
    { tag: t.link, class: "tok-operator tok-link" },
    { tag: t.heading, class: "tok-name tok-strong" },
    { tag: t.strong, class: "tok-strong" },
    { tag: t.emphasis, class: "tok-emphasis" },
    { tag: t.strikethrough, class: "tok-strikethrough" },
    { tag: [t.processingInstruction, t.string, t.inserted], class: "tok-string" },
    { tag: t.invalid, class: "tok-invalid" },
  ]),
);
