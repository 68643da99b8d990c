// The style sheets main.js imports for the bundler.
declare module '*.css';
