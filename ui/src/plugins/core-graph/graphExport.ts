// Saving the graph view: the drawn picture as PNG (or wrapped in an SVG, the drawing being raster
// only) and the loaded records as JSON, each through a temporary object link.
import type { GraphData } from "../../core/types";
import type { GraphRenderer } from "./graphRenderer";

function download(name: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function pageBackground(): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue("--bg-primary").trim();
  return value !== "" ? value : "rgba(15, 15, 20, 1)";
}

async function picture(renderer: GraphRenderer | null): Promise<Blob> {
  const blob = await renderer?.exportPng(pageBackground());
  if (blob === null || blob === undefined) throw new Error("the drawing gave no image");
  return blob;
}

export async function exportPng(renderer: GraphRenderer | null): Promise<void> {
  try {
    download("graph.png", await picture(renderer));
  } catch (error) {
    console.error("Failed to export PNG:", error);
  }
}

export async function exportSvg(renderer: GraphRenderer | null): Promise<void> {
  try {
    const blob = await picture(renderer);
    const dataUrl = await new Promise<string>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    });
    const image = await createImageBitmap(blob);
    const svg =
      `<svg xmlns="http://www.w3.org/2000/svg" width="${image.width}" height="${image.height}">` +
      `<image href="${dataUrl}" width="${image.width}" height="${image.height}"/></svg>`;
    download("graph.svg", new Blob([svg], { type: "image/svg+xml" }));
  } catch (error) {
    console.error("Failed to export SVG:", error);
  }
}

export function exportJson(data: GraphData | null): void {
  if (data === null) return;
  download(
    "graph-data.json",
    new Blob([JSON.stringify(data, null, 2)], { type: "application/json" }),
  );
}
