// Named services that plugins offer each other. A registration is keyed by its name, or by
// "name@version" when it has a version; anyone may wait for a name to appear. Page thread
// only.

export interface ServiceRegistration<T = unknown> {
  name: string;
  pluginId: string;
  service: T;
  version?: string;
}

type Listener = (service: unknown) => void;

export const DEFAULT_WAIT_MS = 5000;

function serviceKey(name: string, version?: string): string {
  return version !== undefined && version !== "" ? `${name}@${version}` : name;
}

export class ServiceRegistry {
  private readonly services = new Map<string, ServiceRegistration>();
  private readonly listeners = new Map<string, Set<Listener>>();

  // Replaces (with a warning) a registration under the same name and version, then tells
  // everyone waiting for the name. The returned function unregisters this name and version
  // while it still holds this registration, so a stale remover leaves a newer one alone.
  register<T>(name: string, pluginId: string, service: T, version?: string): () => boolean {
    const key = serviceKey(name, version);
    if (this.services.has(key)) {
      console.warn(
        `Service "${name}" (v${version ?? "latest"}) is already registered. Overwriting.`,
      );
    }
    const registration: ServiceRegistration = { name, pluginId, service, version };
    this.services.set(key, registration);
    for (const listener of [...(this.listeners.get(name) ?? [])]) {
      try {
        listener(service);
      } catch (error) {
        console.error(`[ServiceRegistry] Error in listener for service "${name}":`, error);
      }
    }
    return () => this.services.get(key) === registration && this.services.delete(key);
  }

  unregister(name: string, version?: string): boolean {
    return this.services.delete(serviceKey(name, version));
  }

  get<T = unknown>(name: string, version?: string): T | undefined {
    return this.services.get(serviceKey(name, version))?.service as T | undefined;
  }

  has(name: string, version?: string): boolean {
    return this.services.has(serviceKey(name, version));
  }

  getAll(): ServiceRegistration[] {
    return [...this.services.values()];
  }

  getByPlugin(pluginId: string): ServiceRegistration[] {
    return this.getAll().filter((r) => r.pluginId === pluginId);
  }

  find(pattern: RegExp | string): ServiceRegistration[] {
    const re = typeof pattern === "string" ? new RegExp(pattern) : pattern;
    return this.getAll().filter((r) => {
      re.lastIndex = 0;
      return re.test(r.name);
    });
  }

  // Resolves with the service under the bare name at once, else with the first service
  // registered under the name in any version. A positive time-out rejects after that many
  // milliseconds; 0 or less waits without limit.
  waitFor<T = unknown>(name: string, timeoutMs: number = DEFAULT_WAIT_MS): Promise<T> {
    const present = this.services.get(serviceKey(name));
    if (present !== undefined) return Promise.resolve(present.service as T);
    return new Promise<T>((resolve, reject) => {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const listener: Listener = (service) => {
        if (timer !== undefined) clearTimeout(timer);
        this.removeListener(name, listener);
        resolve(service as T);
      };
      this.addListener(name, listener);
      if (timeoutMs > 0) {
        timer = setTimeout(() => {
          this.removeListener(name, listener);
          reject(new Error(`Service "${name}" not available after ${timeoutMs}ms`));
        }, timeoutMs);
      }
    });
  }

  // Calls the callback with each service later registered under the name.
  onAvailable<T = unknown>(name: string, callback: (service: T) => void): () => void {
    const listener: Listener = (service) => callback(service as T);
    this.addListener(name, listener);
    return () => this.removeListener(name, listener);
  }

  unregisterAllByPlugin(pluginId: string): number {
    let removed = 0;
    for (const [key, registration] of [...this.services]) {
      if (registration.pluginId === pluginId) {
        this.services.delete(key);
        removed++;
      }
    }
    return removed;
  }

  // Drops every registration; whoever waits keeps waiting (or times out).
  clear(): void {
    this.services.clear();
  }

  private addListener(name: string, listener: Listener): void {
    let set = this.listeners.get(name);
    if (set === undefined) {
      set = new Set();
      this.listeners.set(name, set);
    }
    set.add(listener);
  }

  private removeListener(name: string, listener: Listener): void {
    const set = this.listeners.get(name);
    if (set === undefined) return;
    set.delete(listener);
    if (set.size === 0) this.listeners.delete(name);
  }
}
