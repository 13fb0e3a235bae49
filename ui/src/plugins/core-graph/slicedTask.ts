// Runs a long piece of work in slices, each a task of its own of at most a few tens of
// milliseconds, so that the page stays responsive while it runs. The first slice runs at once:
// work that fits in one slice is done when `start` returns. A failure in any slice ends the
// work and goes to `failed`.

/**
 * One slice of the work: do some, and answer whether all is done. `due` says when the slice's
 * time is up; the work asks it every so many items.
 */
export type Slice = (due: () => boolean) => boolean;

export interface SliceScheduler {
  now(): number;
  later(run: () => void): void;
}

const SLICE_MS = 40;

const pageScheduler: SliceScheduler = {
  now: () => performance.now(),
  later: (run) => setTimeout(run, 0),
};

export class SlicedTask {
  private cancelled = false;

  private constructor(
    private readonly slice: Slice,
    private readonly done: () => void,
    private readonly failed: (error: unknown) => void,
    private readonly scheduler: SliceScheduler,
  ) {}

  static start(
    slice: Slice,
    done: () => void,
    failed: (error: unknown) => void,
    scheduler = pageScheduler,
  ): SlicedTask {
    const task = new SlicedTask(slice, done, failed, scheduler);
    task.run();
    return task;
  }

  cancel(): void {
    this.cancelled = true;
  }

  private run(): void {
    if (this.cancelled) return;
    const end = this.scheduler.now() + SLICE_MS;
    let finished: boolean;
    try {
      finished = this.slice(() => this.scheduler.now() >= end);
      if (finished) this.done();
    } catch (error) {
      this.failed(error);
      return;
    }
    if (!finished) this.scheduler.later(() => this.run());
  }
}
