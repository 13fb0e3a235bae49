/**
 * Draws the chunks that came near the viewport one at a time: each in a task of its own, after
 * the frame that laid out the one before, so that the page is held for one chunk at a time
 * however many come into view at once (a table's chunks are short on the page and many).
 */
export interface ChunkQueueTiming {
  // Runs the work before the next frame is drawn.
  frame: (work: () => void) => void;
  // Runs the work in a later task.
  later: (work: () => void) => void;
}

const pageTiming: ChunkQueueTiming = {
  frame: (work) => void requestAnimationFrame(work),
  later: (work) => void setTimeout(work, 0),
};

export function createChunkQueue(timing: ChunkQueueTiming = pageTiming) {
  const queue: (() => void)[] = [];
  let busy = false;
  let disposed = false;

  function next(): void {
    const work = disposed ? undefined : queue.shift();
    if (work === undefined) {
      busy = false;
      return;
    }
    try {
      work();
    } finally {
      timing.frame(() => timing.later(next));
    }
  }

  return {
    // The first chunk asked for while none is being drawn is drawn at once.
    add(work: () => void): void {
      if (disposed) return;
      queue.push(work);
      if (busy) return;
      busy = true;
      next();
    },
    dispose(): void {
      disposed = true;
      queue.length = 0;
    },
  };
}

export type ChunkQueue = ReturnType<typeof createChunkQueue>;
